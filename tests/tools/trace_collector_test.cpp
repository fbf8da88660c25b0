// The collector keeps what the routine reports although the reported texts
// are gone once each report returns, however many steps and values come.
#include "explain/trace_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvpay/kvpay.hpp"

namespace kvpay::cli::test {
namespace {

// What step i reports: its texts are made for the report and overwritten
// after it, as the routine's work area is.
struct Reported {
  std::string step, note, name, text;
  int values = 0;
};

Reported reported(int i, std::size_t long_text) {
  Reported r;
  r.step = "step_" + std::to_string(i);
  r.note = i % 3 == 0 ? "" : "note of step " + std::to_string(i);
  r.name = "value_" + std::to_string(i);
  r.text = std::string(i == 7 ? long_text : 4, static_cast<char>('a' + i % 26));
  r.values = i % 4;  // steps without values, too
  return r;
}

void report(TraceCollector& trace, int i, std::size_t long_text) {
  Reported r = reported(i, long_text);
  std::vector<TraceValue> values;
  for (int k = 0; k < r.values; ++k) {
    if (k % 2 == 0)
      values.push_back({r.name, TraceValue::Kind::text, 0, 0, r.text});
    else
      values.push_back({r.name, TraceValue::Kind::number, -(100LL * i + 5), 2, {}});
  }
  trace.on_step(TraceStep{r.step, r.note, values});
  for (std::string* s : {&r.step, &r.note, &r.name, &r.text}) s->assign(s->size(), '#');
}

// The number step i reports, as shown.
std::string number_shown(int i) {
  std::string s = "-";
  s += std::to_string(i);
  s += ".05";
  return s;
}

TEST(TraceCollector, KeepsEveryStepAfterItsTextsAreGone) {
  struct Case {
    const char* what;
    int steps;
    std::size_t long_text;  // the length of step 7's text
  };
  const Case cases[] = {
      {"a few steps", 8, 4},
      {"more values than the first array holds", 400, 4},
      {"a text longer than a block", 400, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TraceCollector trace;
    for (int i = 0; i < c.steps; ++i) report(trace, i, c.long_text);
    ASSERT_EQ(trace.steps().size(), static_cast<std::size_t>(c.steps));
    for (int i = 0; i < c.steps; ++i) {
      const Reported r = reported(i, c.long_text);
      const Step& s = trace.steps()[i];
      EXPECT_EQ(s.step, r.step);
      EXPECT_EQ(s.note, r.note);
      ASSERT_EQ(s.values.size(), static_cast<std::size_t>(r.values));
      for (int k = 0; k < r.values; ++k) {
        const StepValue& v = s.values[k];
        EXPECT_EQ(v.name, r.name);
        EXPECT_EQ(v.is_text, k % 2 == 0);
        EXPECT_EQ(v.shown(), k % 2 == 0 ? r.text : number_shown(i));
      }
    }
  }
}

}  // namespace
}  // namespace kvpay::cli::test
