// The records of one claim and one call of the routine, prepared as a host
// prepares them: every byte a blank, the fields filled in, ReturnCode "00".
#pragma once

#include <array>
#include <string_view>

#include "kvpay/kvpay.h"
#include "kvpay/kvpay.hpp"

namespace kvpay::cli {

// The three records a host supplies. Bytes that no field covers are blanks.
struct ClaimRecords {
  std::array<char, KVPAY_CLAIM_RECORD_SIZE> claim;
  std::array<char, KVPAY_PROVIDER_RECORD_SIZE> provider;
  std::array<char, KVPAY_WAGE_INDEX_RECORD_SIZE> wage_index;

  ClaimRecords() { clear(); }
  void clear();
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
  // ReturnCode as the call left it.
  std::string_view return_code() const;
  // True for "00" and "02".
  bool calculated() const;
};

// Prices one claim through the library: ResultRecord prefilled with "00"
// and blanks, PaymentRecord with blanks, then one call, observed when
// observer is not null.
CallRecords price_claim(const ClaimRecords& claim, kvpay::Observer* observer = nullptr);

}  // namespace kvpay::cli
