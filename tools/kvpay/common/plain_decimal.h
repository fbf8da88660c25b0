// The usual decimal text placed into a digit field by block copies: the test
// and the placing behind put_plain_decimal (decimal_text.h), inline for the
// readers that place every field of every row.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/byte_blocks.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {

// Bytes that place_plain_decimal may read past the text's end.
inline constexpr std::size_t kPlainDecimalReadAhead = 16;

// Whether place_plain_decimal places any text into f: a field of 1 to 16
// digits, its decimals among them.
inline bool plain_decimal_field(const kvpay_field& f) {
  // (As unsigned numbers, one comparison each.)
  const std::size_t width = static_cast<std::size_t>(f.width);
  return width - 1 < 16 && static_cast<std::size_t>(f.decimals) <= width;
}

// place_plain_decimal (below) into a field of that width and decimals, one
// for which plain_decimal_field holds: a reader that places many values
// settles that once.
inline bool place_plain_decimal(const char* p, std::size_t n, std::size_t width,
                                std::size_t decimals, char* dest) {
  if (n - 1 >= 16) return false;
  const Bytes16 text = Bytes16::load(p);
  const std::uint32_t used = first_bits(n);
  const std::uint32_t points = text.equal('.').mask() & used;
  if (((text.within('0', '9').mask() & used) | points) != used || (points & (points - 1)) != 0)
    return false;
  const std::size_t point = points == 0 ? n : static_cast<std::size_t>(std::countr_zero(points));
  const std::size_t after_point = points == 0 ? n : point + 1;
  const std::size_t whole_digits = width - decimals;
  // A digit on at least one side of the point; what is longer (leading
  // zeros, zeros after the field's decimals) is left to put_decimal.
  if (n == 1 && point == 0) return false;
  if (point > whole_digits || n - after_point > decimals) return false;
  // The text followed by '0' bytes; the field made from it: the whole part
  // right-aligned before the implied point, then the fraction after it.
  const Bytes16 zeros = Bytes16::filled('0');
  char in[32];
  text.store(in);
  zeros.store(in + n);
  char field[32];
  zeros.store(field);
  zeros.store(field + 16);
  Bytes16::load(in).store(field + (whole_digits - point));      // then the point and the fraction
  Bytes16::load(in + after_point).store(field + whole_digits);  // the fraction, then '0' bytes
  copy_short(dest, field, width);
  return true;
}

// put_plain_decimal for the n bytes at p, followed by at least
// kPlainDecimalReadAhead readable bytes (whatever they hold): 1 to 16 digits
// with at most one point and a digit on at least one side of it, no more
// digits before the point than the field holds nor after it than its
// decimals, into a field of 1 to 16 digits. Writes the field and returns
// true, or returns false, writing nothing.
inline bool place_plain_decimal(const char* p, std::size_t n, const kvpay_field& f, char* dest) {
  return plain_decimal_field(f) && place_plain_decimal(p, n, static_cast<std::size_t>(f.width),
                                                       static_cast<std::size_t>(f.decimals), dest);
}

}  // namespace kvpay::cli
