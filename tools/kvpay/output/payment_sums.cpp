#include "output/payment_sums.h"

#include <algorithm>

#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/return_codes.h"

namespace kvpay::cli {
namespace {

// The value of a digit field in units of its last digit; false when it holds
// anything but digits (and a sign byte): a field the call did not write.
bool field_units(const kvpay_field& f, const char* bytes, std::int64_t& units) {
  const auto width = static_cast<std::size_t>(f.width);
  if (f.kind != KVPAY_SIGNED_DIGITS) return digits_value({bytes, width}, units);
  const LastDigit last = last_digit(bytes[width - 1], true);
  char digits[32];
  std::copy_n(bytes, width - 1, digits);
  digits[width - 1] = last.digit;
  if (!digits_value({digits, width}, units)) return false;
  if (last.negative) units = -units;
  return true;
}

}  // namespace

const std::vector<const kvpay_field*>& payment_fields() {
  static const std::vector<const kvpay_field*> fields = [] {
    std::vector<const kvpay_field*> found;
    for (const kvpay_field* f : layout().outputs)
      if (f->record_id == KVPAY_PAYMENT_RECORD &&
          (f->kind == KVPAY_DIGITS || f->kind == KVPAY_SIGNED_DIGITS))
        found.push_back(f);
    return found;
  }();
  return fields;
}

void PaymentTally::add_priced(const CallRecords& call) {
  const std::string_view code = call.return_code();
  const int index = code_index(code);
  counts_.count_code(code);
  const std::vector<const kvpay_field*>& fields = payment_fields();
  if (sums_.empty()) sums_.resize((kOtherCode + 1) * fields.size());
  __int128* const sums =
      sums_.data() + (index < 0 ? kOtherCode : static_cast<std::size_t>(index)) * fields.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::int64_t units = 0;
    if (field_units(*fields[i], call.payment.data() + fields[i]->offset, units)) sums[i] += units;
  }
}

void PaymentTally::add(const PaymentTally& other) {
  counts_.add(other.counts_);
  if (other.sums_.empty()) return;
  if (sums_.empty()) sums_.resize(other.sums_.size());
  for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i] += other.sums_[i];
}

}  // namespace kvpay::cli
