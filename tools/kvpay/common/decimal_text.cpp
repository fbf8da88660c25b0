#include "common/decimal_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/digit_words.h"
#include "common/messages.h"
#include "common/plain_decimal.h"
#include "common/scaled_decimal.h"

namespace kvpay::cli {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Output fields are read eight bytes at a time where they are that long
// (common/digit_words.h): this runs for some thirty fields of every priced
// row.
bool all_digits(const char* p, int n) {
  if (n < 8) {
    bool ok = true;
    for (int i = 0; i < n; ++i) ok &= is_digit(p[i]);
    return ok;
  }
  for (int i = 0; i + 8 < n; i += 8)
    if (!eight_digits(load8(p + i))) return false;
  return eight_digits(load8(p + n - 8));  // the last eight, overlapping
}

// The number of '0' bytes at p, up to most.
int leading_zeros(const char* p, int most) {
  int n = 0;
  while (n + 8 <= most) {
    const std::uint64_t other = load8(p + n) ^ ('0' * kEachByte);  // 0 for each '0'
    if (other != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(other)
                                                                  : std::countl_zero(other);
      return n + bits / 8;
    }
    n += 8;
  }
  while (n < most && p[n] == '0') ++n;
  return n;
}

// Writes n '0' bytes at dest, and nothing beyond: as two overlapping words
// where n allows (a call to memset costs more than these few bytes).
void fill_zeros(char* dest, std::size_t n) {
  if (n >= 8 && n <= 16) {
    const std::uint64_t zeros = '0' * kEachByte;
    std::memcpy(dest, &zeros, 8);
    std::memcpy(dest + n - 8, &zeros, 8);
  } else if (n >= 4 && n < 8) {
    const std::uint32_t zeros = 0x30303030;
    std::memcpy(dest, &zeros, 4);
    std::memcpy(dest + n - 4, &zeros, 4);
  } else if (n < 4) {
    if (n > 0) dest[0] = '0';
    if (n > 1) dest[1] = '0';
    if (n > 2) dest[2] = '0';
  } else {
    std::memset(dest, '0', n);
  }
}

}  // namespace

bool put_plain_decimal(std::string_view text, const kvpay_field& f, char* dest) {
  // Copied where the blocks read may go past its end.
  const std::size_t n = text.size();
  if (n - 1 >= 16) return false;
  char padded[16 + kPlainDecimalReadAhead] = {};
  copy_short(padded, text.data(), n);
  return place_plain_decimal(padded, n, f, dest);
}

std::string put_decimal(std::string_view text, const kvpay_field& f, char* dest) {
  if (put_plain_decimal(text, f, dest)) return {};
  DecimalParts parts;
  if (!split_decimal(text, true, parts)) return quoted(text) + " is not a decimal number";
  if (parts.negative && f.kind != KVPAY_SIGNED_DIGITS)
    return quoted(text) + " is negative; the field is unsigned";
  const bool negative = parts.negative;
  const char* whole = parts.whole.data();
  const char* const whole_end = whole + parts.whole.size();
  const char* const fraction = parts.fraction.data();
  const char* fraction_end = fraction + parts.fraction.size();

  while (whole != whole_end && *whole == '0') ++whole;
  const std::size_t decimals = static_cast<std::size_t>(f.decimals);
  if (static_cast<std::size_t>(fraction_end - fraction) > decimals) {
    for (const char* q = fraction + decimals; q != fraction_end; ++q)
      if (*q != '0')
        return quoted(text) + (decimals == 0 ? std::string(" must be a whole number")
                                             : " has more than " + std::to_string(decimals) +
                                                   (decimals == 1 ? " decimal" : " decimals"));
    fraction_end = fraction + decimals;
  }
  const std::size_t whole_digits = static_cast<std::size_t>(f.width) - decimals;
  const std::size_t whole_size = static_cast<std::size_t>(whole_end - whole);
  if (whole_size > whole_digits)
    return quoted(text) + " is too large (at most " + std::to_string(whole_digits) +
           (whole_digits == 1 ? " digit" : " digits") + " before the point)";

  // Right-align the whole part before the implied point, pad the fraction.
  fill_zeros(dest, static_cast<std::size_t>(f.width));
  char* q = dest + (whole_digits - whole_size);
  for (const char* c = whole; c != whole_end; ++c) *q++ = *c;
  bool zero = whole_size == 0;
  for (const char* c = fraction; c != fraction_end; ++c) {
    zero = zero && *c == '0';
    *q++ = *c;
  }
  // The whole part holds no leading zero: it is zero only when empty.
  if (negative && !zero) dest[f.width - 1] = static_cast<char>(dest[f.width - 1] + kNegativeBit);
  return {};
}

char* write_decimal(char* dest, const kvpay_field& f, const char* src) {
  const int width = f.width;
  const auto [last, negative] = last_digit(src[width - 1], f.kind == KVPAY_SIGNED_DIGITS);
  if (!is_digit(last) || !all_digits(src, width - 1)) return nullptr;

  const int whole_digits = width - f.decimals;
  // First significant digit of the whole part, keeping one.
  const int first = whole_digits > 1 ? leading_zeros(src, whole_digits - 1) : 0;
  char* p = dest;
  if (negative) *p++ = '-';
  if (whole_digits == 0) *p++ = '0';
  for (int i = first; i < whole_digits; ++i) *p++ = src[i];
  if (f.decimals > 0) {
    *p++ = '.';
    for (int i = whole_digits; i < width; ++i) *p++ = src[i];
  }
  p[-1] = last;  // the sign byte read as its digit
  return p;
}

namespace {

// A word's first n bytes, 0 <= n <= 8, as a mask (in the machine's order).
std::uint64_t first_bytes(int n) {
  if (n <= 0) return 0;
  if (n >= 8) return ~std::uint64_t{0};
  return std::endian::native == std::endian::little ? (std::uint64_t{1} << (8 * n)) - 1
                                                    : ~(~std::uint64_t{0} >> (8 * n));
}

}  // namespace

DecimalWriter::DecimalWriter(const kvpay_field& f)
    : field_(&f),
      width_(f.width),
      whole_(f.width - f.decimals),
      signed_(f.kind == KVPAY_SIGNED_DIGITS),
      // The digits are checked as two words of eight and the leading zeros
      // counted in the first; each part is copied as 16 bytes.
      blocks_(f.width >= 1 && f.width <= 16 && f.decimals >= 0 && f.decimals <= 16 &&
              f.width - f.decimals >= 0 && f.width - f.decimals <= 9),
      plain_(blocks_ && f.kind != KVPAY_SIGNED_DIGITS && f.width - f.decimals >= 1),
      point_and_decimals_(f.decimals > 0 ? 1 + f.decimals : 0) {
  if (!blocks_) return;
  digits_lo_ = first_bytes(f.width - 1);
  digits_hi_ = first_bytes(f.width - 1 - 8);
  past_zeros_ = ~first_bytes(f.width - f.decimals - 1);
}

bool append_decimal(std::string& out, const kvpay_field& f, const char* src) {
  char text[64];  // sign, digits, point: far more than any field needs
  const char* end = write_decimal(text, f, src);
  if (end == nullptr) return false;
  out.append(text, static_cast<std::size_t>(end - text));
  return true;
}

}  // namespace kvpay::cli
