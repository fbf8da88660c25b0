/*
 * Holds the fixed-size records around one call of the pricing routine: the three input records are
 * blanked by clear and reached by id through record, and price_claim passes them in with two fresh
 * output records that it returns.
 */
#include "pricing.h"

#include <cstring>

#include "layout_view.h"

namespace kvpay::cli {

void ClaimRecords::clear() {
  claim.fill(' ');
  provider.fill(' ');
  wage_index.fill(' ');
}

char* ClaimRecords::record(int record_id) {
  switch (record_id) {
    case KVPAY_CLAIM_RECORD: return claim.data();
    case KVPAY_PROVIDER_RECORD: return provider.data();
    case KVPAY_WAGE_INDEX_RECORD: return wage_index.data();
    default: return nullptr;
  }
}

const char* CallRecords::record(int record_id) const {
  switch (record_id) {
    case KVPAY_RESULT_RECORD: return result.data();
    case KVPAY_PAYMENT_RECORD: return payment.data();
    default: return nullptr;
  }
}

std::string_view CallRecords::return_code() const {
  const kvpay_field& f = *layout().return_code;
  return {result.data() + f.offset, static_cast<std::size_t>(f.width)};
}

// A code that the library's table does not list counts as not calculated.
bool CallRecords::calculated() const {
  const kvpay_return_code* rc = kvpay_return_code_find(return_code().data());
  return rc != nullptr && rc->calculated != 0;
}

CallRecords price_claim(const ClaimRecords& claim, kvpay::Observer* observer) {
  CallRecords call;
  call.result.fill(' ');
  call.payment.fill(' ');
  const kvpay_field& rc = *layout().return_code;
  // The result goes in blank except for the calculated code, so a routine that leaves the field
  // alone reports a calculated claim.
  std::memcpy(call.result.data() + rc.offset, KVPAY_RC_CALCULATED, static_cast<std::size_t>(rc.width));
  kvpay::price(claim.claim.data(), call.result.data(), call.payment.data(), claim.provider.data(),
               claim.wage_index.data(), observer);
  return call;
}

}  // namespace kvpay::cli
