// The ratio factor looked up in the compile-time steps is, for every one of
// the 100,000 facility ratios, the factor the power gives (whose exactness
// tests/decimal/ratio_power_test.cpp proves), and the step writes it.
#include "factors/ratio_factor.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "claim_fixture.h"

namespace kvpay::detail {
namespace {

TEST(RatioFactor, LookupEqualsThePowerForEveryFacilityRatio) {
  int wrong = 0;
  for (std::int64_t ratio = 0; ratio <= ratio_factor_detail::kHighestRatio; ++ratio) {
    const std::int64_t want =
        round_to<3, 2>(power(Decimal<5, 4>{10000} + Decimal<5, 4>{ratio}, kRatioExponent)).units;
    if (ratio_factor_lookup(ratio) != want && ++wrong <= 10)
      ADD_FAILURE() << "facility ratio " << ratio << ": " << ratio_factor_lookup(ratio) << " for "
                    << want;
  }
  EXPECT_EQ(wrong, 0);
}

struct StepCase {
  const char* facility_ratio;
  const char* ratio_factor;
};

TEST(RatioFactor, StepWritesTheFactor) {
  // 1.0097 ^ 0.515 = 1.004984 and 1.0098 ^ 0.515 = 1.005035: the first step.
  const StepCase cases[] = {{"00000", "100"}, {"00097", "100"}, {"00098", "101"},
                            {"02500", "112"}, {"99999", "344"}, {"0001 ", "100"}};
  for (const StepCase& c : cases) {
    test::ClaimFixture f;
    f.set(provider::facility_ratio, c.facility_ratio);
    ASSERT_EQ(f.call(), 0);
    ASSERT_EQ(f.return_code(), "00") << c.facility_ratio;
    EXPECT_EQ(f.get(result::ratio_factor), c.ratio_factor) << c.facility_ratio;
  }
}

}  // namespace
}  // namespace kvpay::detail
