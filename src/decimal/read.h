// Reading digit fields.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "decimal/eight_digits.h"

namespace kvpay::detail {

constexpr bool is_digit(unsigned char b) { return b >= '0' && b <= '9'; }

// True when every byte of the unsigned field is an ASCII digit.
constexpr bool is_numeric(const char* field, int width) {
  for (int i = 0; i < width; ++i)
    if (!is_digit(static_cast<unsigned char>(field[i]))) return false;
  return true;
}

// True when the signed field holds digits with the sign in its last byte:
// '0'-'9' for a value of zero or more, 'p'-'y' for a negative value.
constexpr bool is_signed_numeric(const char* field, int width) {
  const auto last = static_cast<unsigned char>(field[width - 1]);
  return is_numeric(field, width - 1) && (is_digit(last) || (last >= 'p' && last <= 'y'));
}

// The integer of an unsigned digit field. The caller has checked the field
// with is_numeric; a non-digit byte gives an unspecified value, never a fault.
// The leading width % 8 digits are read one by one, the rest eight at a
// time (one by one in a constant expression).
constexpr std::int64_t read(const char* field, int width) {
  std::uint64_t n = 0;
  int lead = width % 8;
  if (std::is_constant_evaluated()) lead = width;
  int i = 0;
  for (; i < lead; ++i)
    n = n * 10 + (static_cast<std::uint64_t>(static_cast<unsigned char>(field[i])) - '0');
  for (; i < width; i += 8) n = n * 100000000 + read_eight_digits(field + i);
  return static_cast<std::int64_t>(n);
}

// The integer of a signed digit field: negative when the last byte carries
// the sign (0x40 added to its digit). Computed in unsigned arithmetic, so
// that arbitrary bytes in a wide field wrap instead of overflowing.
constexpr std::int64_t read_signed(const char* field, int width) {
  const auto last = static_cast<unsigned char>(field[width - 1]);
  const bool negative = (last & 0x40) != 0;
  // The last digit is the low nibble, taken modulo 10 (as a subtraction:
  // the nibble is below 16).
  const unsigned nibble = last & 0x0F;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(read(field, width - 1)) * 10 +
                                  (nibble >= 10 ? nibble - 10 : nibble);
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

// The numeric tests a word at a time, on a little-endian machine, for a
// field of 1 to 8 bytes whose 8 bytes ending where it ends are readable
// (the field lies at least 8 bytes into its record): the word with the
// bytes before the field replaced by '0' is all digits exactly when the
// field is.
inline constexpr bool kWordTests = std::endian::native == std::endian::little;

// The word of a field of `width` bytes (1 to 8) that ends at `end`.
inline std::uint64_t field_word(const char* end, int width) {
  std::uint64_t x;
  std::memcpy(&x, end - 8, sizeof x);
  if (width == 8) return x;
  const int before = 8 * (8 - width);  // bits of the bytes before the field
  return (x >> before << before) | (kEightZeros >> (64 - before));
}

// is_numeric and is_signed_numeric on the field that ends at `end`. A sign
// byte 'p'-'y' is its digit with bit 0x40 set; the last byte is the word's
// highest.
inline bool word_is_numeric(const char* end, int width) {
  return eight_digits(field_word(end, width));
}
inline bool word_is_signed_numeric(const char* end, int width) {
  constexpr std::uint64_t kSignBit = std::uint64_t{0x40} << 56;
  return eight_digits(field_word(end, width) & ~kSignBit);
}

}  // namespace kvpay::detail
