// Storing exact results into digit fields and work values.
#pragma once

#include <cstdint>
#include <cstring>

#include "decimal/decimal.h"
#include "decimal/eight_digits.h"

namespace kvpay::detail {

// A value as a field of W digits and D decimals keeps it: the low W digits
// of the integer at scale D, and whether high-order digits were dropped.
struct Stored {
  std::int64_t units;
  bool lost;
};

namespace store_detail {
using u128 = unsigned __int128;

constexpr wide magnitude_of(wide n) { return n < 0 ? -n : n; }

// The magnitude of a value known to lie within 64 bits.
template <class Int>
constexpr std::uint64_t magnitude_64(Int units) {
  const auto n = static_cast<std::int64_t>(units);
  return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

// m / d for m >= 0 and d > 0. Nearly every quotient of the calculation has
// both operands within 64 bits, where the division is a single instruction
// (or a multiplication, for a constant divisor) instead of a call to the
// 128-bit routine; the quotient is the same either way.
constexpr wide quotient(wide m, wide d) {
  constexpr wide k64 = ~std::uint64_t{0};
  if (m <= k64 && d <= k64) return static_cast<std::uint64_t>(m) / static_cast<std::uint64_t>(d);
  return m / d;
}

// The low W digits of a magnitude, and whether high-order digits were dropped.
template <class U>
constexpr Stored keep_low_digits(U magnitude, int width) {
  const U limit = static_cast<U>(kPow10[width]);
  if (magnitude < limit) return {static_cast<std::int64_t>(magnitude), false};
  return {static_cast<std::int64_t>(magnitude % limit), true};
}

// The store rules on a magnitude m at scale `scale`, in the unsigned type U
// that holds it: half a unit added when rounding, surplus decimals dropped,
// missing ones appended, then the low W digits kept.
template <class U>
constexpr U rescaled_magnitude(U m, int scale, int decimals, bool round) {
  if (scale > decimals) {
    const int drop = scale - decimals;
    if (round) m += static_cast<U>(5 * kPow10[drop - 1]);
    m /= static_cast<U>(kPow10[drop]);
  } else {
    m *= static_cast<U>(kPow10[decimals - scale]);
  }
  return m;
}
template <class U>
constexpr Stored scale_magnitude(U m, int scale, int width, int decimals, bool round) {
  return keep_low_digits(rescaled_magnitude(m, scale, decimals, round), width);
}

// Applies the store rules to a Decimal wider than 64 bits in 64 bits when
// they give the same result there (almost every value of the calculation),
// else in 128 bits: the magnitude is below 2^62 and at most 18 decimals are
// dropped, so that adding half a unit cannot overflow, and no decimals are
// appended.
template <int W, int Dec, int D, int S>
constexpr Stored scale_wide(Decimal<D, S> v, bool round) {
  if constexpr (S >= Dec && S - Dec <= 18) {
    constexpr wide kSmall = wide{1} << 62;
    const wide units = v.units;
    if (units < kSmall && units > -kSmall)
      return scale_magnitude(magnitude_64(units), S, W, Dec, round);
  }
  return scale_magnitude(static_cast<u128>(magnitude_of(v.units)), S, W, Dec, round);
}
}  // namespace store_detail

namespace store_detail {
// The store rules on a Decimal into a field of W digits and Dec decimals:
// in 64 bits when its bound shows that they stay there (a magnitude below
// 10^18 plus half a unit, or with appended decimals still below 10^19); a
// wider Decimal is tested for its actual size. Where the
// bound shows that the result always has at most W digits, no digit can
// be lost and none is tested for.
template <int W, int Dec, int D, int S>
constexpr Stored scale_decimal(Decimal<D, S> v, bool round) {
  constexpr bool in_64_bits = D <= 18 && (S >= Dec ? S - Dec <= 19 : D + (Dec - S) <= 19);
  // Rounding can carry into one more digit than truncation leaves.
  constexpr int result_digits = S >= Dec ? D - (S - Dec) : D + (Dec - S);
  if constexpr (in_64_bits) {
    const std::uint64_t kept = rescaled_magnitude(magnitude_64(v.units), S, Dec, round);
    if constexpr (result_digits < W || (result_digits == W && S <= Dec)) {
      return {static_cast<std::int64_t>(kept), false};
    } else {
      if (result_digits == W && !round) return {static_cast<std::int64_t>(kept), false};
      return keep_low_digits(kept, W);
    }
  } else {
    return scale_wide<W, Dec>(v, round);
  }
}
}  // namespace store_detail

template <int W, int Dec, int D, int S>
constexpr Stored round_to(Decimal<D, S> v) {
  return store_detail::scale_decimal<W, Dec>(v, true);
}
template <int W, int Dec, int D, int S>
constexpr Stored truncate_to(Decimal<D, S> v) {
  return store_detail::scale_decimal<W, Dec>(v, false);
}

// The division rule: dividend aligned to one decimal more than the target
// (Dec decimals), divided with the remainder discarded, then rounded by
// adding 5 and dividing by 10; the low W digits kept. The divisor is not
// zero (the caller skips the step).
template <int W, int Dec, int D, int S>
constexpr Stored divide_rounded(Decimal<D, S> dividend, std::int64_t divisor) {
  const wide aligned_units = store_detail::magnitude_of(aligned<Dec + 1>(dividend).units);
  const wide quotient = store_detail::quotient(aligned_units, divisor);
  return store_detail::keep_low_digits(store_detail::quotient(quotient + 5, 10), W);
}

// Writes units (below 10^width, width at most 16) as width ASCII digits with
// leading zeros: eight digits at a time from the right, then the leading
// width % 8 digits: a single one directly, three or six from a table of
// three, up to four in one word, more as the last of eight.
inline void write_digits(char* field, int width, std::int64_t units) {
  auto n = static_cast<std::uint64_t>(units);
  int end = width;
  for (; end >= 8; end -= 8) {
    write_eight_digits(field + end - 8, static_cast<std::uint32_t>(n % 100000000));
    n /= 100000000;
  }
  if (end == 1) {
    field[0] = static_cast<char>('0' + n);
  } else if (end == 3) {
    std::memcpy(field, kThreeDigits[n].data(), 3);
  } else if (end == 6) {
    std::memcpy(field, kThreeDigits[n / 1000].data(), 3);
    std::memcpy(field + 3, kThreeDigits[n % 1000].data(), 3);
  } else if (end > 1 && end <= 4) {
    write_short_digits(field, end, static_cast<std::uint32_t>(n));
  } else if (end > 4) {
    char eight[8];
    write_eight_digits(eight, static_cast<std::uint32_t>(n));
    std::memcpy(field, eight + 8 - end, static_cast<std::size_t>(end));
  }
}

}  // namespace kvpay::detail
