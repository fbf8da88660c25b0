#include "decimal_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kvpay::cli {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Output fields are read eight bytes at a time where they are that long:
// this runs for some thirty fields of every priced row.
constexpr std::uint64_t kEachByte = 0x0101010101010101;

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// True when each of the 8 bytes is a digit: its high nibble is 3 and its low
// nibble is at most 9, so that adding 6 does not carry into the high nibble.
bool eight_digits(std::uint64_t w) {
  constexpr std::uint64_t kHigh = 0xF0 * kEachByte, kThree = 0x30 * kEachByte;
  return (w & kHigh) == kThree && ((w + 0x06 * kEachByte) & kHigh) == kThree;
}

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

// A signed field marks a negative value by adding 0x40 to its last digit.
constexpr char kNegativeBit = 0x40;

bool all_zeros(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != '0') return false;
  return true;
}

}  // namespace

std::string quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  static const char kHex[] = "0123456789abcdef";
  std::string out = "'";
  for (std::size_t i = 0; i < value.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c >= 0x7f || c == '\\' || c == '\'') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (value.size() > kShown) out += "...";
  out += '\'';
  return out;
}

std::string put_decimal(std::string_view text, const kvpay_field& f, char* dest) {
  const std::string_view original = text;
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  std::size_t point = 0;  // a loop: numbers are too short for memchr to pay
  while (point < text.size() && text[point] != '.') ++point;
  if (point == text.size()) point = std::string_view::npos;
  std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  bool well_formed = !whole.empty() || !fraction.empty();
  for (char c : whole) well_formed = well_formed && is_digit(c);
  for (char c : fraction) well_formed = well_formed && is_digit(c);
  if (!well_formed) return quoted(original) + " is not a decimal number";
  if (negative && f.kind != KVPAY_SIGNED_DIGITS)
    return quoted(original) + " is negative; the field is unsigned";

  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  const std::size_t decimals = static_cast<std::size_t>(f.decimals);
  if (fraction.size() > decimals) {
    if (fraction.substr(decimals).find_first_not_of('0') != std::string_view::npos)
      return quoted(original) + " has more than " + std::to_string(decimals) +
             (decimals == 1 ? " decimal" : " decimals");
    fraction = fraction.substr(0, decimals);
  }
  const std::size_t whole_digits = static_cast<std::size_t>(f.width) - decimals;
  if (whole.size() > whole_digits)
    return quoted(original) + " is too large (at most " + std::to_string(whole_digits) +
           (whole_digits == 1 ? " digit" : " digits") + " before the point)";

  // Right-align the whole part before the implied point, pad the fraction.
  std::memset(dest, '0', static_cast<std::size_t>(f.width));
  if (!whole.empty()) std::memcpy(dest + (whole_digits - whole.size()), whole.data(), whole.size());
  if (!fraction.empty()) std::memcpy(dest + whole_digits, fraction.data(), fraction.size());
  if (negative && !all_zeros(dest, f.width))
    dest[f.width - 1] = static_cast<char>(dest[f.width - 1] + kNegativeBit);
  return {};
}

char* write_decimal(char* dest, const kvpay_field& f, const char* src) {
  const int width = f.width;
  char last = src[width - 1];
  bool negative = false;
  if (f.kind == KVPAY_SIGNED_DIGITS && last >= '0' + kNegativeBit && last <= '9' + kNegativeBit) {
    negative = true;
    last = static_cast<char>(last - kNegativeBit);
  }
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

// Bytes that are not digits, as non-zero bytes of the word: a byte fails
// when its high nibble is not 3 or adding 6 carries out of its low nibble
// (see eight_digits). A carry out of a byte goes only into the bytes after
// it, and only from a byte that fails anyway.
std::uint64_t non_digits(std::uint64_t w) {
  constexpr std::uint64_t kHigh = 0xF0 * kEachByte, kThree = 0x30 * kEachByte;
  return ((w & kHigh) ^ kThree) | (((w + 0x06 * kEachByte) & kHigh) ^ kThree);
}

}  // namespace

DecimalWriter::DecimalWriter(const kvpay_field& f)
    : field_(&f),
      width_(f.width),
      decimals_(f.decimals),
      whole_(f.width - f.decimals),
      signed_(f.kind == KVPAY_SIGNED_DIGITS),
      // The digits are checked as two words of eight and the leading zeros
      // counted in the first; each part is copied as 16 bytes.
      blocks_(f.width >= 1 && f.width <= 16 && f.decimals >= 0 && f.decimals <= 16 &&
              f.width - f.decimals >= 0 && f.width - f.decimals <= 9) {
  if (!blocks_) return;
  digits_lo_ = first_bytes(width_ - 1);
  digits_hi_ = first_bytes(width_ - 1 - 8);
  past_zeros_ = ~first_bytes(whole_ - 1);
}

char* DecimalWriter::write(char* dest, const char* src) const {
  if (!blocks_) return write_decimal(dest, *field_, src);
  char last = src[width_ - 1];
  const bool negative = signed_ && last >= '0' + kNegativeBit && last <= '9' + kNegativeBit;
  if (negative) last = static_cast<char>(last - kNegativeBit);
  const std::uint64_t lo = load8(src);
  if (!is_digit(last) || (non_digits(lo) & digits_lo_) != 0 ||
      (non_digits(load8(src + 8)) & digits_hi_) != 0)
    return nullptr;

  // First significant digit of the whole part, keeping one: whole_ - 1 <= 8
  // bytes, all in the first word.
  const std::uint64_t other = (lo ^ ('0' * kEachByte)) | past_zeros_;
  const int first = (std::endian::native == std::endian::little ? std::countr_zero(other)
                                                                : std::countl_zero(other)) / 8;
  char* p = dest;
  *p = '-';
  p += negative ? 1 : 0;
  if (whole_ == 0) *p++ = '0';
  std::memcpy(p, src + first, 16);
  p += whole_ - first;
  if (decimals_ > 0) {
    *p++ = '.';
    std::memcpy(p, src + whole_, 16);
    p += decimals_;
  }
  p[-1] = last;  // the sign byte read as its digit
  return p;
}

bool append_decimal(std::string& out, const kvpay_field& f, const char* src) {
  char text[64];  // sign, digits, point: far more than any field needs
  const char* end = write_decimal(text, f, src);
  if (end == nullptr) return false;
  out.append(text, static_cast<std::size_t>(end - text));
  return true;
}

}  // namespace kvpay::cli
