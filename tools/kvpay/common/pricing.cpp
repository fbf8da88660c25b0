/*
 * Blanks a claim's records, makes the pricing call on them and reads the return code back out of
 * the result record. price_claim goes through price_into, which hands over to price_into_blank
 * once both output records are blank.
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
  const kvpay_field& f = return_code_field();
  return {result.data() + f.offset, static_cast<std::size_t>(f.width)};
}

bool CallRecords::calculated() const {
  const kvpay_return_code* rc = kvpay_return_code_find(return_code().data());
  return rc != nullptr && rc->calculated != 0;
}

CallRecords price_claim(const ClaimRecords& claim, kvpay::Observer* observer) {
  // Uninitialized here; price_into blanks both records before the call reads or writes them.
  CallRecords call;
  price_into(claim.view(), call.place(), observer);
  return call;
}

void price_into(const ClaimView& claim, const CallPlace& call, kvpay::Observer* observer) {
  std::memset(call.result, ' ', KVPAY_RESULT_RECORD_SIZE);
  std::memset(call.payment, ' ', KVPAY_PAYMENT_RECORD_SIZE);
  price_into_blank(claim, call, observer);
}

}  // namespace kvpay::cli
