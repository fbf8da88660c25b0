// Eight ASCII bytes looked at as one 64-bit word, for the readers and
// writers that test a field's digits a word at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "decimal/eight_digits.h"

namespace kvpay::cli {

// The library's test of eight digits in one word, which the calculation
// uses on the records' fields.
using detail::eight_digits;
using detail::kEachByte;
using detail::non_digits;

// The eight bytes at p as one word (the first in its lowest byte on a
// little-endian machine).
inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace kvpay::cli
