// How the calculation reports its steps. The routine is written once, as
// templates over a Trace: NoTrace for the entry point, whose steps compile
// to nothing, and ObserverTrace for callers that watch.
#pragma once

#include <initializer_list>
#include <string_view>

#include "kvpay/kvpay.hpp"

namespace kvpay::detail {

inline TraceValue number(std::string_view name, long long units, int scale = 0) {
  return {name, TraceValue::Kind::number, units, scale, {}};
}
inline TraceValue text_value(std::string_view name, std::string_view text) {
  return {name, TraceValue::Kind::text, 0, 0, text};
}

struct NoTrace {
  static constexpr bool enabled = false;
  void step(std::string_view, std::string_view, std::initializer_list<TraceValue>) {}
};

struct ObserverTrace {
  static constexpr bool enabled = true;
  Observer& observer;
  void step(std::string_view name, std::string_view note, std::initializer_list<TraceValue> values) {
    observer.on_step(TraceStep{name, note, std::span<const TraceValue>(values.begin(), values.size())});
  }
};

}  // namespace kvpay::detail
