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

// By byte of PaymentRecord: 1 where an unsigned payment field has a digit,
// else 0 (a signed field's bytes, bytes of no payment field).
struct DigitBytes {
  std::array<std::uint8_t, KVPAY_PAYMENT_RECORD_SIZE> mask{};
  bool every_field = true;  // every payment field is unsigned

  DigitBytes() {
    for (const kvpay_field* f : payment_fields()) {
      if (f->kind == KVPAY_DIGITS)
        std::fill_n(mask.begin() + f->offset, f->width, std::uint8_t{1});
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
  counts_.count_code(code);
  const std::size_t place = index < 0 ? kOtherCode : static_cast<std::size_t>(index);
  const std::vector<const kvpay_field*>& fields = payment_fields();
  const DigitBytes& digits = digit_bytes();
  const char* const payment = call.payment.data();
  // The digits of the unsigned fields added byte by byte; any other field
  // (a signed one), and a row whose fields are not all digits, by value.
  const bool by_digits = digits.all_digits(payment);
  if (by_digits) {
    if (digit_sums_.empty()) digit_sums_.resize(kOtherCode + 1);
    std::vector<std::uint32_t>& sums = digit_sums_[place];
    if (sums.empty()) sums.resize(KVPAY_PAYMENT_RECORD_SIZE);
    for (std::size_t i = 0; i < KVPAY_PAYMENT_RECORD_SIZE; ++i)
      sums[i] += digits.mask[i] * static_cast<std::uint8_t>(payment[i] - '0');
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

namespace {

// The sum of the unsigned field f over rows whose digits at each byte of
// PaymentRecord add up to digit_sums.
__int128 field_sum(const std::vector<std::uint32_t>& digit_sums, const kvpay_field& f) {
  __int128 sum = 0;
  for (int i = 0; i < f.width; ++i)
    sum = sum * 10 + digit_sums[static_cast<std::size_t>(f.offset + i)];
  return sum;
}

}  // namespace

__int128 PaymentTally::sum(std::size_t code, std::size_t field) const {
  const __int128 by_value = sums_.empty() ? 0 : sums_[code * payment_fields().size() + field];
  const kvpay_field& f = *payment_fields()[field];
  if (digit_sums_.empty() || digit_sums_[code].empty() || f.kind != KVPAY_DIGITS) return by_value;
  return by_value + field_sum(digit_sums_[code], f);
}

void PaymentTally::add(const PaymentTally& other) {
  counts_.add(other.counts_);
  const std::vector<const kvpay_field*>& fields = payment_fields();
  if (other.sums_.empty() && other.digit_sums_.empty()) return;
  if (sums_.empty()) sums_.resize((kOtherCode + 1) * fields.size());
  for (std::size_t i = 0; i < other.sums_.size(); ++i) sums_[i] += other.sums_[i];
  for (std::size_t code = 0; code < other.digit_sums_.size(); ++code) {
    if (other.digit_sums_[code].empty()) continue;
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (fields[f]->kind == KVPAY_DIGITS)
        sums_[code * fields.size() + f] += field_sum(other.digit_sums_[code], *fields[f]);
  }
}

}  // namespace kvpay::cli
