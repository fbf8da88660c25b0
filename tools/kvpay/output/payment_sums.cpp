#include "output/payment_sums.h"

#include <algorithm>
#include <array>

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

namespace {

// By byte of PaymentRecord: 0xFF where an unsigned payment field has a
// digit, else 0 (a signed field's bytes, bytes of no payment field).
struct DigitBytes {
  std::array<std::uint8_t, KVPAY_PAYMENT_RECORD_SIZE> mask{};
  bool every_field = true;  // every payment field is unsigned

  DigitBytes() {
    for (const kvpay_field* f : payment_fields()) {
      if (f->kind == KVPAY_DIGITS)
        std::fill_n(mask.begin() + f->offset, f->width, std::uint8_t{0xFF});
      else
        every_field = false;
    }
  }
  // Whether every byte of those fields in payment is a digit.
  bool all_digits(const char* payment) const {
    std::uint8_t odd = 0;
    for (std::size_t i = 0; i < mask.size(); ++i)
      odd |= mask[i] & static_cast<std::uint8_t>(static_cast<std::uint8_t>(payment[i] - '0') > 9);
    return odd == 0;
  }
};

const DigitBytes& digit_bytes() {
  static const DigitBytes bytes;
  return bytes;
}

}  // namespace

void PaymentTally::add_priced(const CallRecords& call) {
  const std::string_view code = call.return_code();
  const int index = code_index(code);
  counts_.count_at(index);
  const std::size_t place = index < 0 ? kOtherCode : static_cast<std::size_t>(index);
  const std::vector<const kvpay_field*>& fields = payment_fields();
  const DigitBytes& digits = digit_bytes();
  const char* const payment = call.payment.data();
  // The digits of the unsigned fields added byte by byte; any other field
  // (a signed one), and a row whose fields are not all digits, by value.
  const bool by_digits = digits.all_digits(payment);
  if (by_digits) {
    if (digits_at_[place] == 0) {
      digits_.emplace_back();
      digits_at_[place] = static_cast<std::uint8_t>(digits_.size());
    }
    DigitSums& sums = digits_[digits_at_[place] - 1];
    for (std::size_t i = 0; i < KVPAY_PAYMENT_RECORD_SIZE; ++i)
      sums.recent[i] += static_cast<std::uint8_t>(digits.mask[i] & (payment[i] - '0'));
    if (++sums.recent_rows == DigitSums::kRecentRows) {
      for (std::size_t i = 0; i < KVPAY_PAYMENT_RECORD_SIZE; ++i) sums.older[i] += sums.recent[i];
      sums.recent.fill(0);
      sums.recent_rows = 0;
    }
    if (digits.every_field) return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (by_digits && fields[i]->kind == KVPAY_DIGITS) continue;
    std::int64_t units = 0;
    if (!field_units(*fields[i], payment + fields[i]->offset, units)) continue;
    if (sums_.empty()) sums_.resize((kOtherCode + 1) * fields.size());
    sums_[place * fields.size() + i] += units;
  }
}

__int128 PaymentTally::sum(std::size_t code, std::size_t field) const {
  const __int128 by_value = sums_.empty() ? 0 : sums_[code * payment_fields().size() + field];
  const kvpay_field& f = *payment_fields()[field];
  if (digits_at_[code] == 0 || f.kind != KVPAY_DIGITS) return by_value;
  // Each byte's digits added up, by the place of the byte in its field.
  const DigitSums& digits = digits_[digits_at_[code] - 1];
  __int128 by_digits = 0;
  for (int i = 0; i < f.width; ++i) {
    const auto at = static_cast<std::size_t>(f.offset + i);
    by_digits = by_digits * 10 + digits.older[at] + digits.recent[at];
  }
  return by_value + by_digits;
}

void PaymentTally::add(const PaymentTally& other) {
  counts_.add(other.counts_);
  const std::vector<const kvpay_field*>& fields = payment_fields();
  if (other.sums_.empty() && other.digits_.empty()) return;
  if (sums_.empty()) sums_.resize((kOtherCode + 1) * fields.size());
  for (std::size_t code = 0; code <= kOtherCode; ++code) {
    if (other.sums_.empty() && other.digits_at_[code] == 0) continue;
    for (std::size_t f = 0; f < fields.size(); ++f)
      sums_[code * fields.size() + f] += other.sum(code, f);
  }
}

}  // namespace kvpay::cli
