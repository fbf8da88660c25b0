// The per-day rates and the two stay passes, priced through the entry point.
#include <gtest/gtest.h>

#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

struct StayCase {
  const char* days;
  const char* stay_payment;
};

// Every factor 1.00 and first-day factor 1.19 (the fixture): 595.09 a day.
TEST(StayPass, PricesEachDayOnTheScaleAndTheTailInOneProduct) {
  const StayCase cases[] = {
      {"00001", "000070816"},  // 595.09 x 1.19 = 708.1571
      {"00003", "000201736"},  // 708.16 + 666.50 + 642.70
      {"00021", "001262188"},  // no tail
      {"00022", "001316936"},  // one tail day: 547.4828
      {"00025", "001481181"},  // 12,621.88 + 595.09 x 0.92 x 4 (2,189.9312)
  };
  for (const StayCase& c : cases) {
    ClaimFixture f;
    f.set(claim::day_count, c.days);
    f.call();
    ASSERT_EQ(f.return_code(), "00");
    EXPECT_EQ(f.get(payment::day_rate), "000059509") << c.days;
    EXPECT_EQ(f.get(payment::stay_payment), c.stay_payment) << c.days;
    EXPECT_EQ(f.get(payment::ratio_stay_payment), "000000000") << c.days;
  }
}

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

// Secondary 1.04 (code 317), age 1.07, group 1.05, site 1.17, ratio 1.05:
// unadjusted rate 813.53, ratio rate 854.21, increment 40.68 priced in a
// second pass.
ClaimFixture two_pass_claim(const char* days) {
  ClaimFixture f;
  f.set_code(claim::code_list, 1, "317");
  f.set(claim::age, "062");
  f.set(claim::group_code, "012");
  f.set(provider::site_code, "   ");
  f.set(provider::facility_ratio, "01000");
  f.set(claim::day_count, days);
  return f;
}

TEST(StayPass, RatioFactorIncrementIsPricedInASecondPass) {
  const struct {
    const char* days;
    const char* stay_payment;  // both passes, before the blend
    const char* ratio_stay;    // the second pass alone
  } cases[] = {
      // 2,757.86 + 137.90; pricing 854.21 directly would give 2,895.78.
      {"00003", "000289576", "000013790"},
      {"00025", "002126125", "000101252"},  // 20,248.73 + 1,012.52
  };
  for (const auto& c : cases) {
    ClaimFixture f = two_pass_claim(c.days);
    f.call();
    ASSERT_EQ(f.return_code(), "00");
    EXPECT_EQ(f.get(result::secondary_factor), "104000");
    EXPECT_EQ(f.get(result::ratio_factor), "105");
    EXPECT_EQ(f.get(payment::day_rate), "000085421");
    // Blend "4" keeps the amounts: stay_payment is the first pass alone.
    EXPECT_EQ(f.get(payment::ratio_stay_payment), c.ratio_stay) << c.days;
    EXPECT_EQ(f.get(payment::total_payment), c.stay_payment) << c.days;
  }
}

}  // namespace
}  // namespace kvpay::test
