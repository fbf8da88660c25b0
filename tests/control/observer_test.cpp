// What an observer sees: every value named after a field of the records is
// that field's figure, at the field's decimals, on every path of a call.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kvpay/kvpay.hpp"
#include "support/claim_fixture.h"

namespace kvpay::test {
namespace {

struct Collect : Observer {
  std::vector<std::string> steps;
  std::vector<std::string> names;  // of the numbers
  std::vector<int> scales;
  void on_step(const TraceStep& s) override {
    steps.emplace_back(s.step);
    for (const TraceValue& v : s.values) {
      if (v.kind != TraceValue::Kind::number) continue;
      names.emplace_back(v.name);
      scales.push_back(v.scale);
    }
  }
};

// The decimals of the digit fields by name (fields of the same name in two
// records have the same decimals).
std::map<std::string, int> field_decimals() {
  std::map<std::string, int> out;
  for (size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field* f = kvpay_field_at(i);
    if (f->kind != KVPAY_TEXT) out[f->name] = f->decimals;
  }
  return out;
}

TEST(Observer, FieldFiguresCarryTheirFieldsDecimals) {
  struct Case {
    const char* name;
    void (*prepare)(ClaimFixture&);
  };
  const Case cases[] = {
      {"neutral", [](ClaimFixture&) {}},
      {"two_passes_and_tail",
       [](ClaimFixture& f) {
         f.set(claim::day_count, "00025");
         f.set_code(claim::code_list, 1, "317");
         f.set(provider::facility_ratio, "01000");
         f.set(provider::blend_indicator, "2");
       }},
      {"outlier",
       [](ClaimFixture& f) {
         f.set(claim::status_code, "01");
         f.set(claim::day_count, "00012");
         f.set(claim::charges, "004000000");
         f.set(provider::cost_ratio, "0600");
       }},
      {"rejected_by_an_edit", [](ClaimFixture& f) { f.set(claim::age, "000"); }},
      {"too_large", [](ClaimFixture& f) { f.set(claim::day_count, "99999"); }},
  };
  const std::map<std::string, int> decimals = field_decimals();
  for (const Case& c : cases) {
    ClaimFixture f;
    c.prepare(f);
    Collect seen;
    ASSERT_EQ(price(f.claim.data(), f.result.data(), f.payment.data(), f.provider.data(),
                    f.wage.data(), &seen),
              0);
    ASSERT_FALSE(seen.steps.empty()) << c.name;
    EXPECT_EQ(seen.steps.front(), step_name::entry) << c.name;
    EXPECT_EQ(seen.steps.back(), step_name::result) << c.name;
    for (std::size_t i = 0; i < seen.names.size(); ++i) {
      const auto field = decimals.find(seen.names[i]);
      if (field == decimals.end()) continue;
      EXPECT_EQ(seen.scales[i], field->second) << c.name << ": " << seen.names[i];
    }
  }
}

}  // namespace
}  // namespace kvpay::test
