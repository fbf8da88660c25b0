#include "explain/trace_collector.h"

namespace kvpay::cli {

std::string scaled_text(long long units, int scale) {
  const bool negative = units < 0;
  // The magnitude as digits, without overflow for the most negative value.
  std::string digits;
  unsigned long long m = negative ? 0ULL - static_cast<unsigned long long>(units)
                                  : static_cast<unsigned long long>(units);
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + m % 10));
    m /= 10;
  } while (m > 0);
  if (scale > 0) {
    const std::size_t s = static_cast<std::size_t>(scale);
    if (digits.size() <= s) digits.insert(0, s + 1 - digits.size(), '0');
    digits.insert(digits.size() - s, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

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
  Step s;
  s.step = step.step;
  s.note = step.note;
  for (const kvpay::TraceValue& v : step.values) {
    StepValue c;
    c.name = v.name;
    c.is_text = v.kind == kvpay::TraceValue::Kind::text;
    c.units = v.units;
    c.scale = v.scale;
    c.text = v.text;
    s.values.push_back(std::move(c));
  }
  steps_.push_back(std::move(s));
}

}  // namespace kvpay::cli
