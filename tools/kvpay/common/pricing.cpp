/*
 * Blanks the records, makes the pricing call and reads the code it leaves. price_claim() returns
 * both output records by value, and their methods work on those bytes.
 */
#include "common/pricing.h"

#include <cstring>

#include "common/layout_view.h"

namespace kvpay::cli {

void ClaimRecords::clear() {
  claim.fill(' ');
  provider.fill(' ');
  wage_index.fill(' ');
}

std::string_view CallRecords::return_code() const {
  const kvpay_field& f = *layout().return_code;
  // A view into this object's own record, valid only as long as the object.
  return {result.data() + f.offset, static_cast<std::size_t>(f.width)};
}

bool CallRecords::calculated() const {
  const kvpay_return_code* rc = kvpay_return_code_find(return_code().data());
  // A code the library does not list counts as not calculated.
  return rc != nullptr && rc->calculated != 0;
}

CallRecords price_claim(const ClaimRecords& claim, kvpay::Observer* observer) {
  CallRecords call;
  call.result.fill(' ');
  call.payment.fill(' ');
  const kvpay_field& rc = *layout().return_code;
  // Must follow the fill, which would blank the code again.
  std::memcpy(call.result.data() + rc.offset, KVPAY_RC_CALCULATED,
              static_cast<std::size_t>(rc.width));
  kvpay::price(claim.claim.data(), call.result.data(), call.payment.data(), claim.provider.data(),
               claim.wage_index.data(), observer);
  return call;
}

}  // namespace kvpay::cli
