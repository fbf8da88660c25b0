// Rate constants, region/site factors, the area adjustment and the treatment
// amount, priced through the entry point.
#include <gtest/gtest.h>

#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

// One row of the split: the fields as stored and the digits expected back. Each row fills a fresh
// valid claim, prices it through the entry point and compares the stored digits as text, so width,
// leading zeros and rounding are part of what is checked. The factor tests further down do the
// same for provider fields, with the rest of the claim left neutral.
struct AreaCase {
  const char* name;
  const char* area_index;  // WageIndexRecord.area_index as stored
  const char* region_code;
  const char* region_factor;
  const char* result_area_index;
  // Five implied decimals, rounded: index 0.8500 x 450.27485 = 382.7336225 is held as 382.73362.
  const char* base_index_portion;
  const char* base_region_portion;
  // In cents, the rounded sum of the two portions without sign: for index -1.0234, 460.81128 +
  // 144.81515 gives 605.63.
  const char* area_base_rate;
  // Follows the signed sum instead: -460.81128 + 144.81515 = -315.99613, so NegativeIndex gets
  // about half the amount of PositiveIndex.
  const char* treatment_payment;  // one treatment
};

// Has to stay in the namespace of AreaCase, where googletest finds it by argument-dependent
// lookup.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class AreaAdjustment : public ::testing::TestWithParam<AreaCase> {};

TEST_P(AreaAdjustment, SplitsTheStandardRates) {
  const AreaCase& c = GetParam();
  ClaimFixture f;
  f.set(wage_index::area_index, c.area_index);
  f.set(provider::region_code, c.region_code);
  f.set(provider::region_factor, c.region_factor);
  // The fixture starts with a count of zero.
  f.set(claim::treatment_count, "001");
  f.call();
  ASSERT_EQ(f.return_code(), "00");
  EXPECT_EQ(f.get(result::area_index), c.result_area_index);
  EXPECT_EQ(f.get(payment::base_index_portion), c.base_index_portion);
  EXPECT_EQ(f.get(payment::base_region_portion), c.base_region_portion);
  EXPECT_EQ(f.get(payment::area_base_rate), c.area_base_rate);
  EXPECT_EQ(f.get(payment::treatment_payment), c.treatment_payment);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AreaAdjustment,
    ::testing::Values(AreaCase{"NeutralIndex", "010000", "01", "1000", "010000", "000045027485",
                               "000014481515", "000059509", "000025620"},
                      AreaCase{"LowIndex", "008500", "01", "1000", "008500", "000038273362",
                               "000014481515", "000052755", "000022712"},
                      AreaCase{"HighIndex", "012345", "01", "1000", "012345", "000055586430",
                               "000014481515", "000070068", "000030166"},
                      // Region code 02 takes the provider's region factor 1.250.
                      AreaCase{"RegionCode02", "010000", "02", "1250", "010000", "000045027485",
                               "000018101894", "000063129", "000027179"},
                      // "2 " and "22" are not region codes that select it.
                      AreaCase{"RegionCode2Blank", "010000", "2 ", "1250", "010000", "000045027485",
                               "000014481515", "000059509", "000025620"},
                      AreaCase{"RegionCode22", "010000", "22", "1250", "010000", "000045027485",
                               "000014481515", "000059509", "000025620"},
                      // -1.0234: the portion and the copy hold the magnitude; the treatment
                      // amount is the rounded magnitude of the signed sum.
                      AreaCase{"NegativeIndex", "01023t", "01", "1000", "010234", "000046081128",
                               "000014481515", "000060563", "000013604"},
                      AreaCase{"PositiveIndex", "010234", "01", "1000", "010234", "000046081128",
                               "000014481515", "000060563", "000026074"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProviderFactors, SiteAndRegion) {
  // Three blanks give 1.17; a single other byte, even a tab, gives 1.00.
  const std::pair<const char*, const char*> sites[] = {
      {"   ", "117"}, {"  1", "100"}, {"A  ", "100"}, {"\t  ", "100"}};
  for (const auto& [site, factor] : sites) {
    ClaimFixture f;
    f.set(provider::site_code, site);
    f.call();
    EXPECT_EQ(f.get(result::site_factor), factor) << '"' << site << '"';
  }
  // Code 12, like 02 in the table above, takes the provider's factor; 0.987 can't be mistaken for
  // the neutral 1.000.
  ClaimFixture f;
  f.set(provider::region_code, "12");
  f.set(provider::region_factor, "0987");
  f.call();
  EXPECT_EQ(f.get(result::region_factor), "0987");
}

TEST(ProviderFactors, RatioFactor) {
  // The factor grows more slowly than the ratio: from 01000 to 10000 it moves from 1.05 to 1.43.
  // Blanks or a letter give the factor of zero; as 00100 already gives 1.01, the 1.00 for 0010a
  // shows that its leading digits are not used.
  const std::pair<const char*, const char*> cases[] = {
      {"01000", "105"}, {"00500", "103"}, {"02500", "112"}, {"10000", "143"}, {"99999", "344"},
      {"00100", "101"}, {"00000", "100"}, {"     ", "100"}, {"0010a", "100"}};
  for (const auto& [ratio, factor] : cases) {
    ClaimFixture f;
    f.set(provider::facility_ratio, ratio);
    f.call();
    EXPECT_EQ(f.get(result::ratio_factor), factor) << ratio;
  }
}

}  // namespace
}  // namespace kvpay::test
