// The outlier step: threshold, estimated cost, the two tiers and the code.
#include <gtest/gtest.h>

#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

struct OutlierCase {
  const char* name;
  const char* days;
  const char* charges;
  const char* cost_ratio;
  const char* site_code;
  const char* code;
  const char* threshold;
  const char* estimated_cost;
  const char* cost_over_threshold;
  const char* excess_per_day;
  const char* outlier_payment;
};

void PrintTo(const OutlierCase& c, std::ostream* os) { *os << c.name; }

class Outlier : public ::testing::TestWithParam<OutlierCase> {};

// Area index 1.0000, region factor 1.000, ratio 1.00, no treatments, blend
// "4" (amounts unscaled): the threshold portions are 4,691.23 and 1,508.77.
TEST_P(Outlier, PaysTheTiersOfTheExcess) {
  const OutlierCase& c = GetParam();
  ClaimFixture f;
  f.set(claim::status_code, "01");
  f.set(claim::day_count, c.days);
  f.set(claim::charges, c.charges);
  f.set(provider::cost_ratio, c.cost_ratio);
  f.set(provider::site_code, c.site_code);
  f.call();
  EXPECT_EQ(f.return_code(), c.code);
  EXPECT_EQ(f.get(payment::threshold_index_portion), "000469123000");
  EXPECT_EQ(f.get(payment::threshold_region_portion), "000150877000");
  EXPECT_EQ(f.get(payment::outlier_threshold), c.threshold);
  EXPECT_EQ(f.get(payment::estimated_cost), c.estimated_cost);
  EXPECT_EQ(f.get(payment::cost_over_threshold), c.cost_over_threshold);
  EXPECT_EQ(f.get(payment::excess_per_day), c.excess_per_day);
  EXPECT_EQ(f.get(payment::outlier_payment), c.outlier_payment);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outlier,
    ::testing::Values(
        // 3 x 594.21 x 0.8
        OutlierCase{"three_days", "00003", "002000000", "0500", "001", "02", "000821736",
                    "001000000", "000178264", "000059421", "000142610"},
        // 9 x 863.45 x 0.8 + 3 x 863.45 x 0.6 = 6,216.84 + 1,554.21
        OutlierCase{"twelve_days", "00012", "004000000", "0600", "001", "02", "001363862",
                    "002400000", "001036138", "000086345", "000777105"},
        // Equal to the threshold: the branch runs and pays nothing.
        OutlierCase{"cost_equals_threshold", "00003", "001643472", "0500", "001", "00", "000821736",
                    "000821736", "000000000", "000000000", "000000000"},
        OutlierCase{"one_cent_below", "00003", "001643470", "0500", "001", "00", "000821736",
                    "000821735", "000000000", "000000000", "000000000"},
        // 9 days: no second tier. Threshold 6,200.00 + 5,665.25 (the 9-day stay).
        OutlierCase{"nine_days", "00009", "004000000", "0500", "001", "02", "001186525",
                    "002000000", "000813475", "000090386", "000650779"},
        // 10 days: one day at 60 percent.
        // 5,428.58 + 452.38 (the tier rounded as a whole when it is added).
        OutlierCase{"ten_days", "00010", "004000000", "0500", "001", "02", "001246034", "002000000",
                    "000753966", "000075397", "000588096"},
        // Site factor 1.17 raises the fixed part to 7,254.00 (and the stay
        // to 2,360.32 through the per-day rate 696.26).
        OutlierCase{"site_factor", "00003", "002000000", "0500", "   ", "02", "000961432",
                    "001000000", "000038568", "000012856", "000030854"}));

TEST(Outlier, StatusCode30RunsOnlyWithIndicatorY) {
  const struct {
    const char* status;
    const char* indicator;
    const char* code;
  } cases[] = {{"30", "N", "00"}, {"30", " ", "00"}, {"30", "y", "00"},
               {"30", "Y", "02"}, {"31", "N", "02"}, {"  ", " ", "02"}};
  for (const auto& c : cases) {
    ClaimFixture f;
    f.set(claim::status_code, c.status);
    f.set(claim::outlier_indicator, c.indicator);
    f.set(claim::charges, "002000000");
    f.set(provider::cost_ratio, "0500");
    f.call();
    EXPECT_EQ(f.return_code(), c.code) << c.status << '/' << c.indicator;
  }
}

}  // namespace
}  // namespace kvpay::test
