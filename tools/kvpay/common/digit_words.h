// Eight ASCII bytes looked at as one 64-bit word, for the readers and
// writers that test a field's digits a word at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace kvpay::cli {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

// The eight bytes at p as one word (the first in its lowest byte on a
// little-endian machine).
inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The bytes of w that are not digits, as the non-zero bytes of the result: a
// byte fails when its high nibble is not 3 or adding 6 carries out of its low
// nibble. A carry out of a byte goes only into the bytes after it, and only
// from a byte that fails anyway.
constexpr std::uint64_t non_digits(std::uint64_t w) {
  constexpr std::uint64_t kHigh = 0xF0 * kEachByte, kThree = 0x30 * kEachByte;
  return ((w & kHigh) ^ kThree) | (((w + 0x06 * kEachByte) & kHigh) ^ kThree);
}

// True when each of the eight bytes of w is a digit.
constexpr bool eight_digits(std::uint64_t w) { return non_digits(w) == 0; }

}  // namespace kvpay::cli
