// The days of a stay pass summed from tables (steps/scaled_days.h) against
// the same days added one by one, and a call priced without an observer
// (the tables) against one priced with an observer (day by day).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kvpay/kvpay.hpp"
#include "steps/scaled_days.h"
#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

using detail::DayScaleTable;
using detail::kScaledDayCount;
using detail::scaled_days_amount;

// Day by day, each day's product rounded half up to the cent.
std::int64_t day_by_day(std::int64_t amount, std::int64_t first_day_factor, int days) {
  std::int64_t sum = 0;
  for (int d = 1; d <= days; ++d) {
    const std::int64_t factor = d == 1 ? first_day_factor : DayScaleTable[d];
    sum += (amount * factor + 50) / 100;
  }
  return sum;
}

TEST(ScaledDays, SameSumAsDayByDay) {
  // Zero, the cents around a half, whole hundreds, the largest amount of 9
  // digits and others with every remainder below 100.
  std::vector<std::int64_t> amounts = {0,     1,         49,        50,        51,
                                       99,    100,       101,       150,       12345,
                                       70816, 999999900, 999999949, 999999950, 999999999};
  for (std::int64_t r = 0; r < 100; ++r) {
    amounts.push_back(r);
    amounts.push_back(100 * 987654 + r);
    amounts.push_back(999999900 - 100 * r + r);
  }
  // Both first-day factors of the calculation, and the ends of a byte.
  for (const std::int64_t first : {119, 131, 0, 1, 255})
    for (const std::int64_t amount : amounts)
      for (int days = 0; days <= kScaledDayCount; ++days)
        ASSERT_EQ(scaled_days_amount(amount, first, days), day_by_day(amount, first, days))
            << "amount " << amount << ", first-day factor " << first << ", days " << days;
}

struct Ignore : Observer {
  void on_step(const TraceStep&) override {}
};

// The records a call leaves, with or without an observer.
std::string priced(ClaimFixture f, bool observed) {
  Ignore ignore;
  EXPECT_EQ(price(f.claim.data(), f.result.data(), f.payment.data(), f.provider.data(),
                  f.wage.data(), observed ? &ignore : nullptr),
            0);
  return std::string(f.result.view()) + std::string(f.payment.view());
}

TEST(ScaledDays, ObservedCallGivesTheSameRecords) {
  // Negative and large area indexes, one and two passes (facility ratio),
  // both first-day factors, the outlier step, every day count to 60 and two
  // past the field's largest stays that fit.
  const char* area_indexes[] = {"010000", "009873", "00987s", "999999", "00000p"};
  const char* ratios[] = {"00000", "02500", "99999"};
  const char* first_day[] = {"N", "Y"};
  std::vector<std::string> day_counts;
  for (int d = 1; d <= 60; ++d) {
    char text[6];
    std::snprintf(text, sizeof text, "%05d", d);
    day_counts.emplace_back(text);
  }
  day_counts.insert(day_counts.end(), {"00999", "09999", "99999"});
  int calculated = 0;
  for (const char* area : area_indexes)
    for (const char* ratio : ratios)
      for (const char* indicator : first_day)
        for (const std::string& days : day_counts) {
          ClaimFixture f;
          f.set(wage_index::area_index, area);
          f.set(provider::facility_ratio, ratio);
          f.set(provider::first_day_indicator, indicator);
          f.set(claim::day_count, days);
          f.set(claim::status_code, "01");
          f.set(claim::charges, "123456789");
          f.set(provider::cost_ratio, "0750");
          f.set_code(claim::code_list, 1, "317");
          f.set(provider::region_code, "02");
          f.set(provider::region_factor, "1234");
          const std::string plain = priced(f, false);
          ASSERT_EQ(plain, priced(f, true)) << "area index " << area << ", facility ratio " << ratio
                                            << ", first-day " << indicator << ", days " << days;
          calculated += plain.substr(0, 2) == "00" || plain.substr(0, 2) == "02";
        }
  EXPECT_GT(calculated, 0);
}

}  // namespace
}  // namespace kvpay::test
