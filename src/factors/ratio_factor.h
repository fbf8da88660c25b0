// The ratio factor, (1 + facility ratio) ^ 0.5150 rounded to 2 decimals,
// for every facility ratio the field can hold. The power is taken at compile
// time; a call looks its factor up by binary search instead of computing it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>

#include "decimal/power.h"
#include "decimal/store.h"
#include "records/layout.h"

namespace kvpay::detail {

inline constexpr Decimal<4, 4> kRatioExponent{5150};  // 0.5150

namespace ratio_factor_detail {

// (1 + facility ratio) ^ 0.5150 rounded to the 2 decimals of
// ResultRecord.ratio_factor, in hundredths, for the units of
// ProviderRecord.facility_ratio.
constexpr std::int64_t computed(std::int64_t facility_ratio) {
  using FacilityRatio = Decimal<provider::facility_ratio.width, provider::facility_ratio.decimals>;
  const auto base = kConstant<10000, 4> + FacilityRatio{facility_ratio};
  return round_to<result::ratio_factor.width, result::ratio_factor.decimals>(
             power(base, kRatioExponent))
      .units;
}

// The field's largest value, 9.9999.
inline constexpr std::int64_t kHighestRatio =
    static_cast<std::int64_t>(kPow10[provider::facility_ratio.width]) - 1;
inline constexpr std::int64_t kLowestFactor = computed(0);
inline constexpr std::int64_t kHighestFactor = computed(kHighestRatio);

// The factor never decreases as the facility ratio grows, so it is described
// by where each factor above the lowest begins: entry i is the smallest
// facility ratio whose factor is kLowestFactor + 1 + i.
//
// Each start is searched for between the start before it, whose factor is
// one lower, and the highest ratio. The steps between starts change slowly,
// so the search first narrows that range to a few ratios around the start
// the last step predicts, when the factors at the narrowed ends confirm it;
// that keeps the work at compile time small.
constexpr auto starts() {
  std::array<std::int32_t, kHighestFactor - kLowestFactor> start{};
  std::int64_t previous = 0;  // a ratio whose factor is below the one searched
  std::int64_t step = 0;
  for (std::size_t i = 0; i < start.size(); ++i) {
    const std::int64_t factor = kLowestFactor + 1 + static_cast<std::int64_t>(i);
    // The start lies in (low, high]: computed(low) < factor <= computed(high).
    std::int64_t low = previous, high = kHighestRatio;
    const std::int64_t near_low = std::max(previous, previous + step - 8);
    const std::int64_t near_high = std::min(kHighestRatio, previous + step + 8);
    if (near_low < near_high && computed(near_low) < factor && computed(near_high) >= factor) {
      low = near_low;
      high = near_high;
    }
    while (high - low > 1) {
      const std::int64_t mid = low + (high - low) / 2;
      if (computed(mid) >= factor)
        high = mid;
      else
        low = mid;
    }
    start[i] = static_cast<std::int32_t>(high);
    step = high - previous;
    previous = high;
  }
  return start;
}
inline constexpr auto kStarts = starts();
static_assert(std::adjacent_find(kStarts.begin(), kStarts.end(), std::greater_equal<>()) ==
              kStarts.end());
static_assert(kHighestFactor < kPow10[result::ratio_factor.width], "every factor fits its field");

// Where the starts lie, by buckets of kBucketWidth ratios: the number of
// starts below each bucket's first ratio. Starts lie further apart than a
// bucket is wide, so a bucket holds at most one, and the starts at or below
// a ratio are those below its bucket plus, at most, the one within it.
constexpr std::int64_t smallest_gap() {
  std::int64_t gap = kHighestRatio;
  for (std::size_t i = 1; i < kStarts.size(); ++i)
    gap = std::min<std::int64_t>(gap, kStarts[i] - kStarts[i - 1]);
  return gap;
}
inline constexpr int kBucketBits = std::bit_width(static_cast<std::uint64_t>(smallest_gap())) - 1;
inline constexpr std::int64_t kBucketWidth = std::int64_t{1} << kBucketBits;
static_assert(kBucketWidth <= smallest_gap(), "a bucket holds at most one start");

inline constexpr auto kStartsBelowBucket = [] {
  std::array<std::uint8_t, (kHighestRatio >> kBucketBits) + 1> below{};
  std::size_t count = 0;
  for (std::size_t b = 0; b < below.size(); ++b) {
    while (count < kStarts.size() && kStarts[count] < static_cast<std::int64_t>(b) * kBucketWidth)
      ++count;
    below[b] = static_cast<std::uint8_t>(count);
  }
  return below;
}();
static_assert(kStarts.size() <= 255, "a count of starts fits a byte");

}  // namespace ratio_factor_detail

// The ratio factor in hundredths for the units of a facility ratio (0 to
// kHighestRatio): the lowest factor, plus one for every factor that begins
// at or below the ratio.
constexpr std::int64_t ratio_factor_lookup(std::int64_t facility_ratio) {
  using namespace ratio_factor_detail;
  const std::size_t below =
      kStartsBelowBucket[static_cast<std::size_t>(facility_ratio >> kBucketBits)];
  const bool one_more = below < kStarts.size() && kStarts[below] <= facility_ratio;
  return kLowestFactor + static_cast<std::int64_t>(below) + (one_more ? 1 : 0);
}

}  // namespace kvpay::detail
