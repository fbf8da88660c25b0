// The records of one claim and one call of the routine, prepared as a host
// prepares them: every byte a blank, the fields filled in, ReturnCode "00".
#pragma once

#include <array>
#include <cstring>
#include <string_view>

#include "common/layout_view.h"
#include "kvpay/kvpay.h"
#include "kvpay/kvpay.hpp"

namespace kvpay::cli {

// The three records of a claim wherever they are held: in ClaimRecords, or
// in place in the line that holds them end to end. The routine only reads
// them, and never a byte past their sizes.
struct ClaimView {
  const char* claim;
  const char* provider;
  const char* wage_index;
};

// The two records a call reports into, wherever they are held: in
// CallRecords, or in place in a row of output.
struct CallPlace {
  char* result;
  char* payment;

  // A record of a kvpay_record_id (result or payment).
  const char* record(int record_id) const {
    switch (record_id) {
      case KVPAY_RESULT_RECORD:
        return result;
      case KVPAY_PAYMENT_RECORD:
        return payment;
      default:
        return nullptr;
    }
  }
  // ReturnCode as the call left it.
  std::string_view return_code() const;
};

// ReturnCode's field in the layout, looked up once.
inline const kvpay_field& return_code_field() {
  static const kvpay_field& field = *layout().return_code;
  return field;
}

inline std::string_view CallPlace::return_code() const {
  const kvpay_field& f = return_code_field();
  return {result + f.offset, static_cast<std::size_t>(f.width)};
}

// The three records a host supplies. Bytes that no field covers are blanks.
struct ClaimRecords {
  std::array<char, KVPAY_CLAIM_RECORD_SIZE> claim;
  std::array<char, KVPAY_PROVIDER_RECORD_SIZE> provider;
  std::array<char, KVPAY_WAGE_INDEX_RECORD_SIZE> wage_index;

  ClaimRecords() { clear(); }
  void clear();
  ClaimView view() const { return {claim.data(), provider.data(), wage_index.data()}; }
  // The record of a kvpay_record_id (claim, provider or wage index).
  char* record(int record_id) {
    switch (record_id) {
      case KVPAY_CLAIM_RECORD:
        return claim.data();
      case KVPAY_PROVIDER_RECORD:
        return provider.data();
      case KVPAY_WAGE_INDEX_RECORD:
        return wage_index.data();
      default:
        return nullptr;
    }
  }
};

// The two records a call reports into.
struct CallRecords {
  std::array<char, KVPAY_RESULT_RECORD_SIZE> result;
  std::array<char, KVPAY_PAYMENT_RECORD_SIZE> payment;

  // A record of a kvpay_record_id (result or payment).
  const char* record(int record_id) const {
    switch (record_id) {
      case KVPAY_RESULT_RECORD:
        return result.data();
      case KVPAY_PAYMENT_RECORD:
        return payment.data();
      default:
        return nullptr;
    }
  }
  char* record(int record_id) {
    return const_cast<char*>(static_cast<const CallRecords&>(*this).record(record_id));
  }
  CallPlace place() { return {result.data(), payment.data()}; }
  // ReturnCode as the call left it.
  std::string_view return_code() const;
  // True for "00" and "02".
  bool calculated() const;
};

// Prices one claim through the library: ResultRecord prefilled with "00"
// and blanks, PaymentRecord with blanks, then one call, observed when
// observer is not null.
CallRecords price_claim(const ClaimRecords& claim, kvpay::Observer* observer = nullptr);

// The same call, reported into call.
void price_into(const ClaimView& claim, const CallPlace& call, kvpay::Observer* observer = nullptr);
// price_into for a call whose records are already all blanks.
inline void price_into_blank(const ClaimView& claim, const CallPlace& call,
                             kvpay::Observer* observer = nullptr) {
  const kvpay_field& rc = return_code_field();
  // The field is as wide as a code: the code's own bytes, without its NUL.
  std::memcpy(call.result + rc.offset, KVPAY_RC_CALCULATED, sizeof KVPAY_RC_CALCULATED - 1);
  kvpay::price(claim.claim, call.result, call.payment, claim.provider, claim.wage_index, observer);
}

}  // namespace kvpay::cli
