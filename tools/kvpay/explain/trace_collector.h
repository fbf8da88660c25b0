// Keeps the steps the routine reports while it prices one claim, for
// explain. The observer's values live only during each report, so they are
// copied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvpay/kvpay.hpp"

namespace kvpay::cli {

struct StepValue {
  std::string name;
  bool is_text = false;
  long long units = 0;  // number: units x 10^-scale
  int scale = 0;
  std::string text;

  // The value as the routine holds it: "595.09", "-1.0234", or the text.
  std::string shown() const;
};

struct Step {
  std::string step;
  std::string note;
  std::vector<StepValue> values;

  // The value of that name, or null.
  const StepValue* find(std::string_view name) const;
  // The shown value of that name, or "".
  std::string get(std::string_view name) const;
};

class TraceCollector final : public kvpay::Observer {
 public:
  // Room for the steps of most claims made at once.
  TraceCollector() { steps_.reserve(64); }
  void on_step(const kvpay::TraceStep& step) override;
  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

}  // namespace kvpay::cli
