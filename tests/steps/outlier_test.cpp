// The outlier step: threshold, estimated cost, the two tiers and the code.
#include <gtest/gtest.h>

#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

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
