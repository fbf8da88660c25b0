// The ratio factor (B / 10^4)^0.5150 rounded half up to 2 decimals, for
// every one of the 100,000 facility ratios (B = 10000 + ratio), decided
// exactly with integers. With 0.5150 = 103/200, the power reaches the
// rounding boundary k/200 (k odd) exactly when
//   B^103 * 200^200  >=  k^200 * 10^(4 * 103),
// and the stored factor is m hundredths when the power lies in
// [(2m - 1)/200, (2m + 1)/200).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "big_unsigned.h"
#include "decimal/power.h"
#include "decimal/store.h"

namespace kvpay::detail {
namespace {

using test::BigUnsigned;
using test::power_of;

constexpr Decimal<4, 4> kRatioExponent{5150};

// The stored ratio factor, in hundredths, as the calculation computes it.
std::int64_t ratio_factor(std::int64_t facility_ratio) {
  const Stored s =
      round_to<3, 2>(power(Decimal<5, 4>{10000} + Decimal<5, 4>{facility_ratio}, kRatioExponent));
  return s.lost ? -1 : s.units;
}

struct RatioCase {
  std::int64_t facility_ratio;  // 4 decimals
  std::int64_t factor;          // 2 decimals
};

TEST(RatioPower, ListedFacilityRatios) {
  const std::vector<RatioCase> cases = {
      {1000, 105}, {500, 103}, {2500, 112}, {10000, 143}, {99999, 344}, {100, 101}, {0, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ratio_factor(c.facility_ratio), c.factor) << c.facility_ratio;
}

TEST(RatioPower, EveryFacilityRatioIsCorrectlyRounded) {
  constexpr std::int64_t kLowest = 100, kHighest = 344;  // 1.00 to 3.44
  // k^200 * 10^412 for the odd k = 2m - 1 and 2m + 1 around every factor m.
  const BigUnsigned decimals = power_of(BigUnsigned(10), 4 * 103);
  std::vector<BigUnsigned> boundary;  // index (k - (2 * kLowest - 1)) / 2
  for (unsigned k = 2 * kLowest - 1; k <= 2 * kHighest + 1; k += 2)
    boundary.push_back(power_of(BigUnsigned(k), 200) * decimals);
  const auto boundary_at = [&](std::int64_t k) -> const BigUnsigned& {
    return boundary[static_cast<std::size_t>((k - (2 * kLowest - 1)) / 2)];
  };
  const BigUnsigned scale = power_of(BigUnsigned(200), 200);

  int wrong = 0;
  std::ostringstream first_wrong;
  for (std::int64_t ratio = 0; ratio <= 99999; ++ratio) {
    const std::int64_t m = ratio_factor(ratio);
    bool right = m >= kLowest && m <= kHighest;
    if (right) {
      const BigUnsigned lhs =
          power_of(BigUnsigned(static_cast<unsigned __int128>(10000 + ratio)), 103) * scale;
      right = lhs >= boundary_at(2 * m - 1) && lhs < boundary_at(2 * m + 1);
    }
    if (!right && ++wrong <= 10) first_wrong << " " << ratio << "->" << m;
  }
  EXPECT_EQ(wrong, 0) << "facility ratio -> stored factor:" << first_wrong.str();
}

}  // namespace
}  // namespace kvpay::detail
