// The fractional power of the ratio factor. Defined here, in full, so that
// it can be evaluated at compile time as well (factors/ratio_factor.h).
//
// The fractional power base^exponent = exp(exponent * ln(base)), computed in
// unsigned binary fixed point with 100 fraction bits ("Q100"), then rounded
// half up, once, to kPowerScale decimals.
//
// ln(base): the base U / 10^s is 2^k * m with m in [1, 2). Two short
// reciprocals chosen by the leading bits of m bring m * r1 * r2 within 2^-10
// of 1, and a seven-term series finishes:
//   ln(base) = k ln(2) - s ln(10) + ln(m r1 r2) + ln(1 / r1) + ln(1 / r2).
// exp(y): y is split into eighths, 256ths and a rest below 2^-8;
//   exp(y) = exp(j1 / 8) * exp(j2 / 256) * exp(rest),
// with a table for each of the first two and an eight-term series for the
// rest.
//
// Every table entry is computed at compile time from integer series (atanh
// for the logarithms, Taylor for the exponentials) at 118 fraction bits and
// rounded to 100. The tables, the truncated products and the cut-off series
// together stay below 2^-75 of the result for an exponent of up to 4
// decimals; at 18 decimals the exponent's own conversion to binary limits
// that to about 2^-65. Either way the error is a small fraction of the
// 10^-18 unit of the result, which is the exact power rounded half up
// unless that lies within about 2 * 10^-19 of a half unit.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "decimal/decimal.h"

namespace kvpay::detail {

inline constexpr int kPowerScale = 18;

namespace power_detail {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// Working values: Q100, room for values up to 2^27.
constexpr int kFrac = 100;
constexpr u128 kOne = u128{1} << kFrac;
// Table construction: Q118, rounded to Q100 at the end.
constexpr int kGuard = 118;

// The 256-bit product of two 128-bit values.
struct Product {
  u128 high, low;
};
constexpr Product multiply(u128 a, u128 b) {
  const u128 a0 = static_cast<u64>(a), a1 = a >> 64;
  const u128 b0 = static_cast<u64>(b), b1 = b >> 64;
  const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const u128 middle = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (middle << 64) | static_cast<u64>(p00)};
}

// floor(a * b / 2^shift), 0 < shift < 128; the caller keeps it below 2^128.
constexpr u128 mul_shift(u128 a, u128 b, int shift) {
  const Product p = multiply(a, b);
  return (p.high << (128 - shift)) | (p.low >> shift);
}

// A Q118 value rounded half up to Q100.
constexpr u128 to_work(u128 guarded) {
  constexpr int drop = kGuard - kFrac;
  return (guarded + (u128{1} << (drop - 1))) >> drop;
}

// floor(a * 2^kGuard / b) for a < b < 2^40, by two long-division steps.
constexpr u128 guarded_ratio(u64 a, u64 b) {
  const u128 head = (u128{a} << 64) / b;
  const u128 rest = (u128{a} << 64) % b;
  return (head << (kGuard - 64)) + (rest << (kGuard - 64)) / b;
}

// ln(n / d) in Q118 for d <= n <= 2d: 2 atanh(z) with z = (n - d) / (n + d)
// at most 1/3, summed until the terms vanish.
constexpr u128 guarded_log(u64 n, u64 d) {
  const u128 z = guarded_ratio(n - d, n + d);
  const u128 z2 = mul_shift(z, z, kGuard);
  u128 sum = z;
  u128 power = z;
  for (u64 odd = 3; power != 0; odd += 2) {
    power = mul_shift(power, z2, kGuard);
    sum += power / odd;
  }
  return 2 * sum;
}

// exp(a / b) in Q118 for a / b below 2.6, summed until the terms vanish.
constexpr u128 guarded_exp(u64 a, u64 b) {
  u128 term = u128{1} << kGuard;
  u128 sum = term;
  for (u64 n = 1; term != 0; ++n) {
    term = term * a / (b * n);
    sum += term;
  }
  return sum;
}

constexpr u128 kLn2 = to_work(guarded_log(2, 1));
constexpr u128 kLn10 = to_work(3 * guarded_log(2, 1) + guarded_log(5, 4));

// One step of the logarithm's reduction: for x in [1 + j/2^Bits,
// 1 + (j+1)/2^Bits), the reciprocal r = ceil(2^Precision / (1 + j/2^Bits)),
// so that x r / 2^Precision lies in [1, 1 + 2^-Bits + 2^(1-Precision)), and
// ln(2^Precision / r).
struct LogStep {
  u64 reciprocal;
  u128 log;
};
template <int Bits, int Precision, int Count>
constexpr std::array<LogStep, Count> log_steps() {
  std::array<LogStep, Count> steps{};
  const u64 unit = u64{1} << Precision;
  for (int j = 0; j < Count; ++j) {
    const u64 start = (u64{1} << Bits) + static_cast<u64>(j);
    const u64 r = ((unit << Bits) + start - 1) / start;
    steps[j] = {r, to_work(guarded_log(unit, r))};
  }
  return steps;
}
// The first step reads the 5 bits after the leading one of m; its
// reciprocals have 37 bits so that m (64 bits) times r is Q100 exactly.
constexpr int kStep1Precision = 37;
constexpr auto kLogStep1 = log_steps<5, kStep1Precision, 32>();
// The second step reads m * r1 - 1 in units of 2^-10; m * r1 is below
// 1 + 2^-5 + 2^-35, so j reaches 32.
constexpr int kStep2Precision = 26;
constexpr auto kLogStep2 = log_steps<10, kStep2Precision, 33>();

// exp(j / Den) for j below Count.
template <u64 Den, int Count>
constexpr std::array<u128, Count> exp_steps() {
  std::array<u128, Count> steps{};
  for (int j = 0; j < Count; ++j) steps[j] = to_work(guarded_exp(static_cast<u64>(j), Den));
  return steps;
}
// Eighths up to 19/8: ln(11) is below 20/8.
constexpr auto kExpEighths = exp_steps<8, 20>();
static_assert(guarded_exp(20, 8) > 11 * (u128{1} << kGuard));
constexpr auto kExp256ths = exp_steps<256, 32>();

// floor(2^127 / 10^t): e = E / 10^t in Q100 is E times this over 2^27.
constexpr int kMaxScale = 18;
constexpr std::array<u128, kMaxScale + 1> kInversePow10 = [] {
  std::array<u128, kMaxScale + 1> c{};
  for (int t = 0; t <= kMaxScale; ++t) c[t] = (u128{1} << 127) / static_cast<u128>(kPow10[t]);
  return c;
}();

// The series: the first terms at full width, the higher ones (which only
// need 64 bits) in Q64 with 64-bit multiplications.
constexpr int kSeriesTerms = 7;
// floor(a * b / 2^64) for a Q64 value b; the caller keeps it below 2^128.
constexpr u128 mul_q64(u128 a, u64 b) {
  return (a >> 64) * b + ((static_cast<u128>(static_cast<u64>(a)) * b) >> 64);
}
constexpr u64 mul_q64(u64 a, u64 b) { return static_cast<u64>((u128{a} * b) >> 64); }
// 1/n and 1/n! in Q64, for n from 2.
constexpr std::array<u64, kSeriesTerms + 1> kInverse = [] {
  std::array<u64, kSeriesTerms + 1> c{};
  for (u64 n = 2; n <= kSeriesTerms; ++n) c[n] = static_cast<u64>(((u128{1} << 64) + n / 2) / n);
  return c;
}();
constexpr std::array<u64, kSeriesTerms + 1> kInverseFactorial = [] {
  std::array<u64, kSeriesTerms + 1> c{};
  u64 factorial = 1;
  for (u64 n = 2; n <= kSeriesTerms; ++n) {
    factorial *= n;
    c[n] = static_cast<u64>(((u128{1} << 64) + factorial / 2) / factorial);
  }
  return c;
}();

// ln(1 + u) for u below 2^-9.99:
//   u - u^2 (1/2 - u (1/3 - u (1/4 - ... - u/7)))
// The first term left out, u^8/8, is below 2^-83; the Q64 bracket is good to
// about 2^-62, which u^2 (below 2^-19.9) brings below 2^-81.
constexpr u128 log1p_small(u128 u) {
  const u64 v = static_cast<u64>(u >> (kFrac - 64));  // u in Q64
  u64 h = kInverse[kSeriesTerms];
  for (int n = kSeriesTerms - 1; n >= 2; --n) h = kInverse[n] - mul_q64(v, h);
  return u - mul_q64(mul_shift(u, u, kFrac), h);
}

// exp(r) for r below 2^-8:
//   1 + r + r^2 (1/2! + r (1/3! + ... + r/7!))
// The first term left out, r^8/8!, is below 2^-79; the Q64 bracket is good
// to about 2^-62, which r^2 (below 2^-16) brings below 2^-78.
constexpr u128 exp_small(u128 r) {
  const u64 v = static_cast<u64>(r >> (kFrac - 64));  // r in Q64
  u64 g = kInverseFactorial[kSeriesTerms];
  for (int n = kSeriesTerms - 1; n >= 2; --n) g = kInverseFactorial[n] + mul_q64(v, g);
  return kOne + r + mul_q64(mul_shift(r, r, kFrac), g);
}

// ln(U / 10^s) in Q100 for U / 10^s in [1, 11]; never below zero.
constexpr u128 log_of(u64 units, int scale) {
  const int k = std::bit_width(units) - 1;
  const u64 top = units << (63 - k);  // m * 2^63
  const LogStep& s1 = kLogStep1[(top >> 58) & 31];
  const u128 x1 = u128{top} * s1.reciprocal;  // m * r1, Q(63 + 37)
  const LogStep& s2 = kLogStep2[static_cast<unsigned>((x1 - kOne) >> (kFrac - 10))];
  const u128 x2 = (x1 * s2.reciprocal) >> kStep2Precision;  // m * r1 * r2
  const u128 up = static_cast<u128>(k) * kLn2 + log1p_small(x2 - kOne) + s1.log + s2.log;
  const u128 down = static_cast<u128>(scale) * kLn10;
  return up > down ? up - down : 0;  // a base of exactly 1 may come out a few units low
}

// exp(y) in Q100 for y in [0, 20/8).
constexpr u128 exp_of(u128 y) {
  const u128 rest = y & ((u128{1} << (kFrac - 8)) - 1);
  const u128 whole = mul_shift(kExpEighths[static_cast<unsigned>(y >> (kFrac - 3))],
                               kExp256ths[static_cast<unsigned>(y >> (kFrac - 8)) & 31], kFrac);
  return mul_shift(whole, exp_small(rest), kFrac);
}

constexpr bool in_domain(wide base, int base_scale, wide exponent, int exponent_scale) {
  const wide one = kPow10[base_scale];
  return base >= one && base <= 11 * one && exponent >= 0 && exponent <= kPow10[exponent_scale];
}

// The power of the units of a base and an exponent at the given scales (0 to
// kMaxScale), in units of 10^-kPowerScale; 0 outside the domain.
constexpr wide power_units(wide base, int base_scale, wide exponent, int exponent_scale) {
  if (!in_domain(base, base_scale, exponent, exponent_scale)) return 0;
  const u128 e = (static_cast<u128>(exponent) * kInversePow10[exponent_scale]) >> 27;
  const u128 y = mul_shift(e, log_of(static_cast<u64>(base), base_scale), kFrac);
  // Round half up from Q100 to kPowerScale decimals.
  Product p = multiply(exp_of(y), static_cast<u128>(kPow10[kPowerScale]));
  const u128 half = u128{1} << (kFrac - 1);
  p.high += (p.low + half < p.low);
  p.low += half;
  const u128 units = (p.high << (128 - kFrac)) | (p.low >> kFrac);
  return static_cast<wide>(units);
}

}  // namespace power_detail

// A power: at most 11, at kPowerScale decimals.
using Power = Decimal<20, kPowerScale>;

// base^exponent for a base between 1 and 11 and an exponent between 0 and 1,
// both of at most 18 decimals. Accurate to a few units of its last place, so
// that rounding it to a few decimals gives the correctly rounded exact power
// unless that lies within about 10^-16 of a rounding boundary. Any other
// argument gives 0, a value no power in the domain has. Deterministic:
// integer arithmetic only.
template <int DB, int SB, int DE, int SE>
constexpr Power power(Decimal<DB, SB> base, Decimal<DE, SE> exponent) {
  static_assert(SB <= power_detail::kMaxScale && SE <= power_detail::kMaxScale,
                "the power takes bases and exponents of at most 18 decimals");
  return {power_detail::power_units(base.units, SB, exponent.units, SE)};
}

}  // namespace kvpay::detail
