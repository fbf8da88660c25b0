// How the calculation reports its steps. The routine is written once, as
// templates over a Trace: NoTrace for the entry point, whose steps compile
// to nothing, and ObserverTrace for callers that watch.
//
// A value that is a field's figure is reported by its field, under the
// field's name and at its decimals (records/layout.h); other values under
// their names of kvpay::figure_name.
#pragma once

#include <initializer_list>
#include <string_view>

#include "kvpay/kvpay.hpp"
#include "records/call.h"

namespace kvpay::detail {

inline TraceValue number(std::string_view name, long long units, int scale = 0) {
  return {name, TraceValue::Kind::number, units, scale, {}};
}
inline TraceValue text_value(std::string_view name, std::string_view text) {
  return {name, TraceValue::Kind::text, 0, 0, text};
}

// A value held in field f, or as f holds it.
inline TraceValue figure(const Field& f, long long units) {
  return number(f.name, units, f.decimals);
}
// A value under its own name, held as field f holds it (at its decimals).
inline TraceValue figure_as(std::string_view name, const Field& f, long long units) {
  return number(name, units, f.decimals);
}
// The figure of field F in the call's work area.
template <const Field& F>
TraceValue figure(const Call& c) {
  return figure(F, c.figure<F>().units);
}
// A text field as the call reads it.
inline TraceValue field_text(const Call& c, const Field& f) {
  return text_value(f.name, c.text(f));
}

struct NoTrace {
  static constexpr bool enabled = false;
  void step(std::string_view, std::string_view, std::initializer_list<TraceValue>) {}
};

struct ObserverTrace {
  static constexpr bool enabled = true;
  Observer& observer;
  void step(std::string_view name, std::string_view note,
            std::initializer_list<TraceValue> values) {
    observer.on_step(
        TraceStep{name, note, std::span<const TraceValue>(values.begin(), values.size())});
  }
};

}  // namespace kvpay::detail
