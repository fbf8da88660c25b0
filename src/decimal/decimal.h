// Decimal values whose size is known at compile time: the arithmetic of a
// call. Decimal<Digits, Scale> is units x 10^-Scale with |units| below
// 10^Digits. Every operation derives the bound of its result from the
// bounds of its operands, so the integer is 64 bits wide wherever the
// result has at most 18 digits and 128 bits only where a product needs
// more: exact everywhere, and no wider than it needs to be.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kvpay::detail {

// The wide intermediate: at least 38 significant digits, enough for the
// largest exact product of the calculation (27 digits).
using wide = __int128;

// 10^n for 0 <= n <= 38.
inline constexpr auto kPow10 = [] {
  std::array<wide, 39> p{};
  p[0] = 1;
  for (std::size_t n = 1; n < p.size(); ++n) p[n] = p[n - 1] * 10;
  return p;
}();

template <int Digits, int Scale>
struct Decimal {
  static_assert(Digits >= 1 && Digits <= 38 && Scale >= 0 && Scale <= 38);
  using Int = std::conditional_t<(Digits <= 18), std::int64_t, wide>;
  static constexpr int digits = Digits;
  static constexpr int scale = Scale;
  Int units;
};

// The number of digits of n (at least 1).
constexpr int digits_of(std::int64_t n) {
  int d = 1;
  for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++d;
  return d;
}

// A constant, bounded by its own digits rather than by a field's width.
template <std::int64_t Units, int Scale>
inline constexpr Decimal<digits_of(Units), Scale> kConstant{Units};

// The value at scale S, not below its own: the digits grow with the scale.
template <int S, int D, int Own>
constexpr Decimal<D + (S - Own), S> aligned(Decimal<D, Own> v) {
  static_assert(S >= Own);
  using R = Decimal<D + (S - Own), S>;
  return {static_cast<typename R::Int>(v.units) * static_cast<typename R::Int>(kPow10[S - Own])};
}

// Product: the integers multiply, the digits and the scales add.
template <int DA, int SA, int DB, int SB>
constexpr Decimal<DA + DB, SA + SB> operator*(Decimal<DA, SA> a, Decimal<DB, SB> b) {
  using R = Decimal<DA + DB, SA + SB>;
  return {static_cast<typename R::Int>(a.units) * static_cast<typename R::Int>(b.units)};
}

// Sum and difference: both aligned to the larger scale, one digit more than
// the larger of them.
template <int DA, int SA, int DB, int SB>
using SumOf = Decimal<std::max(DA + (std::max(SA, SB) - SA), DB + (std::max(SA, SB) - SB)) + 1,
                      std::max(SA, SB)>;

template <int DA, int SA, int DB, int SB>
constexpr SumOf<DA, SA, DB, SB> operator+(Decimal<DA, SA> a, Decimal<DB, SB> b) {
  using R = SumOf<DA, SA, DB, SB>;
  return {static_cast<typename R::Int>(aligned<R::scale>(a).units) +
          static_cast<typename R::Int>(aligned<R::scale>(b).units)};
}
template <int DA, int SA, int DB, int SB>
constexpr SumOf<DA, SA, DB, SB> operator-(Decimal<DA, SA> a, Decimal<DB, SB> b) {
  using R = SumOf<DA, SA, DB, SB>;
  return {static_cast<typename R::Int>(aligned<R::scale>(a).units) -
          static_cast<typename R::Int>(aligned<R::scale>(b).units)};
}

}  // namespace kvpay::detail
