// Decimal texts to and from digit fields: "20000.00" into the 9 digits
// "002000000" of a field with 2 decimals, and back. Nothing is rounded or
// cut: a text that the field cannot hold exactly is refused with the reason.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/digit_words.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {

// A signed field marks a negative value by adding 0x40 to its last digit
// ('4' becomes 't').
inline constexpr char kNegativeBit = 0x40;

// The last byte of a digit field read as a digit; for a signed field, a digit
// with kNegativeBit added is the digit of a negative value.
struct LastDigit {
  char digit;
  bool negative;
};
inline LastDigit last_digit(char last, bool is_signed) {
  const bool negative = is_signed && last >= '0' + kNegativeBit && last <= '9' + kNegativeBit;
  return {negative ? static_cast<char>(last - kNegativeBit) : last, negative};
}

// Writes the decimal `text` ("12", "0.5", "-1.0234", ".25") into the digit
// field f at dest (f.width bytes). A minus sign is accepted only for a signed
// field, whose sign goes into its last byte. Decimals beyond the field's are
// accepted only when they are zeros. Returns "" on success, else the reason.
std::string put_decimal(std::string_view text, const kvpay_field& f, char* dest);

// put_decimal for the usual value, digits with at most one point, no sign,
// no more decimals than the field's and no more digits before the point than
// it holds: writes it and returns true. Returns false, writing nothing, for
// any other text, which put_decimal judges. (Placing a row calls this first:
// it builds no message, so it is cheap to call.)
bool put_plain_decimal(std::string_view text, const kvpay_field& f, char* dest);

// Appends the value of the digit field f at src as a decimal with the
// field's scale ("2017.36", "0.75665", "82540"). Returns false, appending
// nothing, when the field holds anything but digits (and a sign byte).
bool append_decimal(std::string& out, const kvpay_field& f, const char* src);

// The same written at dest, which has room for f.width + 3 bytes. Returns the
// end of what was written, or nullptr, writing nothing, when the field holds
// anything but digits (and a sign byte).
char* write_decimal(char* dest, const kvpay_field& f, const char* src);

// write_decimal for the same field over many records, its shape worked out
// once. write() reads up to kSlack bytes past the field's first byte and
// writes up to kSlack bytes past the end of what it returns (bytes that a
// later write overwrites or the caller cuts off), so that each part is
// copied as one fixed-size block.
class DecimalWriter {
 public:
  static constexpr int kSlack = 32;
  explicit DecimalWriter(const kvpay_field& f);
  // As write_decimal(dest, f, src): the end of what was written, or nullptr
  // when the field holds anything but digits (and a sign byte). src must be
  // readable for kSlack bytes, dest writable for f.width + 3 + kSlack.
  char* write(char* dest, const char* src) const;

  // True for an unsigned field of 1 to 16 digits, 1 to 9 of them before
  // the point, which write() copies as blocks (by write_digits()).
  bool plain() const { return plain_; }
  // write() for a plain() field whose bytes are known to be digits, as a
  // caller that checked many fields at once knows: the same bytes, without
  // the checks. (For any field that write() copies as blocks, the part after
  // the sign, and after the "0" of a field with no digits before the point.)
  char* write_digits(char* dest, const char* src) const;

 private:
  static bool is_digit_(char c) { return c >= '0' && c <= '9'; }

  const kvpay_field* field_;
  // Sizes as the pointer's integer, to be added to pointers as they are.
  std::ptrdiff_t width_;
  std::ptrdiff_t whole_;  // digits before the point
  bool signed_;
  bool blocks_;  // short enough for the block copies (else write_decimal)
  bool plain_;   // unsigned, blocks_, whole_ >= 1
  // The bytes of the point and the decimals (0 for a field with none).
  std::ptrdiff_t point_and_decimals_;
  // Bytes of the two words read: the digits before the last, and (set) the
  // bytes after the whole part's first whole_ - 1.
  std::uint64_t digits_lo_ = 0, digits_hi_ = 0, past_zeros_ = 0;
};

inline char* DecimalWriter::write(char* dest, const char* src) const {
  if (!blocks_) return write_decimal(dest, *field_, src);
  const auto [last, negative] = last_digit(src[width_ - 1], signed_);
  // The second word only for a field whose digits reach into it.
  if (!is_digit_(last) || (non_digits(load8(src)) & digits_lo_) != 0 ||
      (digits_hi_ != 0 && (non_digits(load8(src + 8)) & digits_hi_) != 0))
    return nullptr;
  char* p = dest;
  *p = '-';
  p += negative ? 1 : 0;
  if (whole_ == 0) *p++ = '0';
  p = write_digits(p, src);
  p[-1] = last;  // the sign byte read as its digit
  return p;
}

inline char* DecimalWriter::write_digits(char* dest, const char* src) const {
  // Read before anything is written, which could be any object to the
  // compiler.
  const std::ptrdiff_t whole = whole_, point_and_decimals = point_and_decimals_;
  // First significant digit of the whole part, keeping one: whole_ - 1 <= 8
  // bytes, all in the first word.
  const std::uint64_t other = (load8(src) ^ ('0' * kEachByte)) | past_zeros_;
  const unsigned bits =
      static_cast<unsigned>(std::endian::native == std::endian::little ? std::countr_zero(other)
                                                                       : std::countl_zero(other));
  const std::ptrdiff_t first = bits / 8;
  std::memcpy(dest, src + first, 16);
  char* const point = dest + (whole - first);
  // The point is written for a field without decimals too, and left to be
  // overwritten.
  *point = '.';
  std::memcpy(point + 1, src + whole, 16);
  return point + point_and_decimals;
}

}  // namespace kvpay::cli
