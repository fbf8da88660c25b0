#include "explain/trace_collector.h"

#include "common/scaled_decimal.h"

namespace kvpay::cli {

std::string StepValue::shown() const { return is_text ? text : scaled_text(units, scale); }

const StepValue* Step::find(std::string_view name) const {
  for (const StepValue& v : values)
    if (v.name == name) return &v;
  return nullptr;
}

std::string Step::get(std::string_view name) const {
  const StepValue* v = find(name);
  return v ? v->shown() : std::string{};
}

void TraceCollector::on_step(const kvpay::TraceStep& step) {
  Step& s = steps_.emplace_back();
  s.step = step.step;
  s.note = step.note;
  s.values.reserve(step.values.size());
  for (const kvpay::TraceValue& v : step.values) {
    StepValue& c = s.values.emplace_back();
    c.name = v.name;
    c.is_text = v.kind == kvpay::TraceValue::Kind::text;
    c.units = v.units;
    c.scale = v.scale;
    c.text = v.text;
  }
}

}  // namespace kvpay::cli
