/*
 * Copies each reported step into memory the collector owns, so the trace can be read after the
 * report is over. Texts go into blocks that never move, while the values share one growing array,
 * so the spans of earlier steps are set again whenever that array is reallocated.
 */
#include "explain/trace_collector.h"

#include <algorithm>
#include <cstring>

#include "common/scaled_decimal.h"

namespace kvpay::cli {
namespace {

// A block holds the texts of a claim's steps, as a rule.
constexpr std::size_t kBlockBytes = 8192;

}  // namespace

std::string StepValue::shown() const {
  return is_text ? std::string(text) : scaled_text(units, scale);
}

const StepValue* Step::find(std::string_view name) const {
  for (const StepValue& v : values)
    if (v.name == name) return &v;
  return nullptr;
}

std::string Step::get(std::string_view name) const {
  const StepValue* v = find(name);
  return v ? v->shown() : std::string{};
}

TraceCollector::TraceCollector() {
  steps_.reserve(64);
  firsts_.reserve(64);
  values_.reserve(256);
}

std::string_view TraceCollector::keep(std::string_view text) {
  if (text.empty()) return {};
  // A text is never split: if the current block lacks room, its tail stays unused and a new block
  // begins, longer than kBlockBytes if the text needs it. With no block yet, both sizes are 0 and
  // the first one is made here.
  if (block_size_ - block_used_ < text.size()) {
    block_size_ = std::max(kBlockBytes, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    block_used_ = 0;
  }
  char* at = blocks_.back().get() + block_used_;
  std::memcpy(at, text.data(), text.size());
  block_used_ += text.size();
  return {at, text.size()};
}

void TraceCollector::on_step(const kvpay::TraceStep& step) {
  const StepValue* before = values_.data();
  const std::size_t first = values_.size();
  firsts_.push_back(first);
  for (const kvpay::TraceValue& v : step.values) {
    StepValue& c = values_.emplace_back();
    c.name = keep(v.name);
    c.is_text = v.kind == kvpay::TraceValue::Kind::text;
    c.units = v.units;
    c.scale = v.scale;
    c.text = keep(v.text);
  }
  // The earlier steps' values moved with the array: point them at it.
  if (values_.data() != before)
    for (std::size_t i = 0; i < steps_.size(); ++i)
      steps_[i].values = {values_.data() + firsts_[i], steps_[i].values.size()};
  // The span is formed only after the loop, from an index and not a pointer, because adding values
  // may have moved the array.
  steps_.push_back(
      Step{keep(step.step), keep(step.note), {values_.data() + first, step.values.size()}});
}

}  // namespace kvpay::cli
