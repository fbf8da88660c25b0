// Keeps the steps the routine reports while it prices one claim, for
// explain. The observer's texts live only during each report, so the
// collector copies them into blocks of its own, which stay where they are
// while the trace grows: a step and its values are views of those copies,
// and all the steps' values lie in one array.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvpay/kvpay.hpp"

namespace kvpay::cli {

struct StepValue {
  std::string_view name;
  bool is_text = false;
  long long units = 0;  // number: units x 10^-scale
  int scale = 0;
  std::string_view text;

  // The value as the routine holds it: "595.09", "-1.0234", or the text.
  std::string shown() const;
};

struct Step {
  std::string_view step;
  std::string_view note;
  std::span<const StepValue> values;

  // The value of that name, or null.
  const StepValue* find(std::string_view name) const;
  // The shown value of that name, or "".
  std::string get(std::string_view name) const;
};

class TraceCollector final : public kvpay::Observer {
 public:
  // Room for the steps of most claims made at once.
  TraceCollector();
  // The steps point into the collector's own memory.
  TraceCollector(const TraceCollector&) = delete;
  TraceCollector& operator=(const TraceCollector&) = delete;

  void on_step(const kvpay::TraceStep& step) override;
  const std::vector<Step>& steps() const { return steps_; }

 private:
  // A copy of text that lasts as long as the collector.
  std::string_view keep(std::string_view text);

  std::vector<Step> steps_;
  std::vector<StepValue> values_;
  std::vector<std::size_t> firsts_;  // by step: the index of its first value
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_used_ = 0;
  std::size_t block_size_ = 0;
};

}  // namespace kvpay::cli
