// Aligning scaled integers to a common scale.
#pragma once

#include "decimal/scaled.h"

namespace kvpay::detail {

// The integer of v at scale (never below v's scale).
constexpr wide align(Scaled v, int scale) { return v.units * kPow10[scale - v.scale]; }

// Sum and difference: both aligned to the larger scale.
constexpr Scaled operator+(Scaled a, Scaled b) {
  const int s = a.scale > b.scale ? a.scale : b.scale;
  return {align(a, s) + align(b, s), s};
}
constexpr Scaled operator-(Scaled a, Scaled b) {
  const int s = a.scale > b.scale ? a.scale : b.scale;
  return {align(a, s) - align(b, s), s};
}

}  // namespace kvpay::detail
