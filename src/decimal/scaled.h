// Scaled integers: the exact values the calculation computes with.
#pragma once

#include <cstdint>

namespace kvpay::detail {

// The wide intermediate: at least 38 significant digits, enough for the
// largest exact product of the calculation (27 digits).
using wide = __int128;

// units x 10^-scale.
struct Scaled {
  wide units;
  int scale;
};

// 10^n for 0 <= n <= 38.
constexpr wide pow10(int n) {
  wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

inline constexpr wide kPow10[39] = {
    pow10(0),  pow10(1),  pow10(2),  pow10(3),  pow10(4),  pow10(5),  pow10(6),  pow10(7),
    pow10(8),  pow10(9),  pow10(10), pow10(11), pow10(12), pow10(13), pow10(14), pow10(15),
    pow10(16), pow10(17), pow10(18), pow10(19), pow10(20), pow10(21), pow10(22), pow10(23),
    pow10(24), pow10(25), pow10(26), pow10(27), pow10(28), pow10(29), pow10(30), pow10(31),
    pow10(32), pow10(33), pow10(34), pow10(35), pow10(36), pow10(37), pow10(38)};

// Product of two values: the integers multiply, the scales add.
constexpr Scaled operator*(Scaled a, Scaled b) { return {a.units * b.units, a.scale + b.scale}; }

}  // namespace kvpay::detail
