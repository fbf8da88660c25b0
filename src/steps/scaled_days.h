// The days of a stay pass that are priced one by one (1 to 21), summed
// without a loop over the days.
//
// Day d costs amount x factor(d) hundredths of a cent, rounded half up to
// the cent: (amount x f + 50) / 100. With amount = 100 q + r (r below 100),
// that is q x f + (r x f + 50) / 100 exactly, because 100 q f is a multiple
// of 100. So the sum over days 2 to n is q times the sum of their factors
// plus a sum that depends only on r and n, and both are tabulated at compile
// time from DayScaleTable; day 1, whose factor is the claim's, is priced on
// its own.
#pragma once

#include <array>
#include <cstdint>

#include "factors/claim_factors.h"

namespace kvpay::detail {

inline constexpr int kScaledDayCount = 21;  // the days of DayScaleTable priced one by one

// One day: amount (cents) at factor (hundredths), rounded half up to the cent.
constexpr std::int64_t day_amount(std::int64_t amount, std::int64_t factor) {
  return (amount * factor + 50) / 100;
}

namespace scaled_days_detail {

inline constexpr int kRemainders = 100;  // amount % 100

// The sum of the factors of days 2 to n, for n from 0 to 21 (0 below 2).
inline constexpr auto kFactorSums = [] {
  std::array<std::int32_t, kScaledDayCount + 1> sums{};
  for (int n = 2; n <= kScaledDayCount; ++n) sums[n] = sums[n - 1] + DayScaleTable[n];
  return sums;
}();

// The sum of day_amount(r, factor) over days 2 to n, by r (0 to 99) and n.
inline constexpr auto kRemainderSums = [] {
  std::array<std::array<std::uint16_t, kScaledDayCount + 1>, kRemainders> sums{};
  for (int r = 0; r < kRemainders; ++r)
    for (int n = 2; n <= kScaledDayCount; ++n)
      sums[r][n] = static_cast<std::uint16_t>(sums[r][n - 1] + day_amount(r, DayScaleTable[n]));
  return sums;
}();
// Every sum fits its 16 bits: a day adds at most r x f / 100 + 1.
static_assert((kRemainders - 1) * kFactorSums[kScaledDayCount] / 100 + kScaledDayCount <= 0xFFFF);

}  // namespace scaled_days_detail

// The first `days` days (0 to 21) of a stay pass at `amount` cents (0 or
// more), day 1 at first_day_factor and the others at their DayScaleTable
// factors, each day rounded to the cent: the same sum as adding
// day_amount day by day.
constexpr std::int64_t scaled_days_amount(std::int64_t amount, std::int64_t first_day_factor,
                                          int days) {
  using namespace scaled_days_detail;
  if (days <= 0) return 0;
  const std::int64_t hundreds = amount / kRemainders;
  const auto remainder = static_cast<std::size_t>(amount % kRemainders);
  return day_amount(amount, first_day_factor) + hundreds * kFactorSums[days] +
         kRemainderSums[remainder][days];
}

}  // namespace kvpay::detail
