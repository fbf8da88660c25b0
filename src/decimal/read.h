// Reading digit fields.
#pragma once

#include <cstdint>
#include <type_traits>

#include "decimal/eight_digits.h"
#include "decimal/scaled.h"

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
  const std::uint64_t magnitude = static_cast<std::uint64_t>(read(field, width - 1)) * 10 +
                                  static_cast<std::uint64_t>((last & 0x0F) % 10);
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

}  // namespace kvpay::detail
