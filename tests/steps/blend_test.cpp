// The totals and the four blend steps, on a work area set up directly.
#include "steps/blend.h"

#include <gtest/gtest.h>

#include "steps/rate_setup.h"
#include "steps/trace.h"
#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

// Runs the blend directly on amounts in cents, so no pricing step has to produce them first.
// Indicator n keeps n quarters of each amount and adds the other 4 - n quarters of the facility
// rate. The blended total sums the shares after each is rounded, while the total payment stays the
// unblended sum.
struct BlendCase {
  const char* indicator;
  // stay, facility portion, treatment, ratio stay, outlier, blended total
  const char* expected[6];
};

void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.indicator; }

class Blend : public ::testing::TestWithParam<BlendCase> {};

// Stay 2,017.36, ratio stay 137.90, treatment 512.40, outlier 1,426.10,
// facility rate 5,000.00: the total is 4,093.76 in every case.
TEST_P(Blend, SharesTheAmountsWithTheFacilityRate) {
  const BlendCase& c = GetParam();
  ClaimFixture f;
  f.set(provider::blend_indicator, c.indicator);
  f.set(provider::facility_rate, "0500000");
  detail::Call call{};
  // The call works on the fixture's own records, so f has to outlive it.
  call.claim = f.claim.data();
  call.provider = f.provider.data();
  call.wage_index = f.wage.data();
  call.host_result = f.result.data();
  call.host_payment = f.payment.data();
  call.figures.fill(0);
  call.stay_amount = 201736;
  call.ratio_stay_amount = 13790;
  call.set<payment::treatment_payment>(51240);
  call.set<payment::outlier_payment>(142610);
  detail::NoTrace trace;
  detail::totals_and_blend(call, trace);
  // The checks through f read the payment record, which the fixture fills with 'p', so the figures
  // have to be written out first.
  call.write_figures(detail::kBlankPayment.data());

  EXPECT_EQ(call.lost, nullptr);
  EXPECT_EQ(f.get(payment::total_payment), "000409376");
  EXPECT_EQ(call.text(result::blend_indicator), c.indicator);
  // Same order as BlendCase::expected; the loop pairs them by index.
  const Field* fields[6] = {&payment::stay_payment,      &payment::facility_portion,
                            &payment::treatment_payment, &payment::ratio_stay_payment,
                            &payment::outlier_payment,   &payment::blended_total_payment};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.get(*fields[i]), c.expected[i]) << fields[i]->name;
}

// Indicator 1: 504.34 + 3,750.00 + 128.10 + 34.48 + 356.53 = 4,773.45, one cent above a quarter of
// 4,093.76 plus 3,750.00, because 34.475 and 356.525 both round up.
INSTANTIATE_TEST_SUITE_P(
    Table, Blend,
    ::testing::Values(
        // 137.90 x 0.25 = 34.475 rounds up to 34.48.
        BlendCase{"1",
                  {"000050434", "000375000", "000012810", "000003448", "000035653", "000477345"}},
        BlendCase{"2",
                  {"000100868", "000250000", "000025620", "000006895", "000071305", "000454688"}},
        BlendCase{"3",
                  {"000151302", "000125000", "000038430", "000010343", "000106958", "000432033"}},
        BlendCase{"4",
                  {"000201736", "000000000", "000051240", "000013790", "000142610", "000409376"}}),
    [](const auto& info) { return std::string("indicator_") + info.param.indicator; });

}  // namespace
}  // namespace kvpay::test
