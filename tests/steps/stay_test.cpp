// The first-day factor of the per-day scale, priced through the entry point.
#include <gtest/gtest.h>

#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

// Prices a one-day stay, so the payment is the neutral base rate times the first-day factor alone.
// The factor is 1.31 for indicator 'Y' without code 'D', both matched in upper case, and otherwise
// 1.19: 595.09 x 1.19 = 708.1571, paid as 708.16.
TEST(StayPass, FirstDayFactor) {
  const struct {
    const char* indicator;
    const char* code;
    const char* factor;
    const char* one_day;
  } cases[] = {
      {"Y", " ", "131", "000077957"},  // 595.09 x 1.31 = 779.5679
      {"Y", "D", "119", "000070816"}, {"N", " ", "119", "000070816"},
      {"y", " ", "119", "000070816"}, {"Y", "d", "131", "000077957"},
  };
  for (const auto& c : cases) {
    ClaimFixture f;
    f.set(provider::first_day_indicator, c.indicator);
    f.set(claim::first_day_code, c.code);
    f.set(claim::day_count, "00001");
    f.call();
    EXPECT_EQ(f.get(result::first_day_factor), c.factor);
    EXPECT_EQ(f.get(payment::stay_payment), c.one_day);
  }
}

}  // namespace
}  // namespace kvpay::test
