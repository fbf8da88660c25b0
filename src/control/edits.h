// The input edits: six tests in a fixed order; the first that fails decides
// the return code.
#pragma once

#include <array>
#include <string_view>

#include "records/call.h"
#include "steps/trace.h"

namespace kvpay::detail {

struct Edit {
  const char* code;         // stored on failure
  const char* description;  // what the edit requires
  bool (*fails)(const Call&);
};

extern const std::array<Edit, 6> kEdits;

// ExcludedGroupCodes: 35 three-character codes, ascending.
extern const std::array<std::string_view, 35> ExcludedGroupCodes;

// The code of the first edit of kEdits that fails, or nullptr when all pass.
const char* first_failed_edit(const Call& call);

// Runs the edits in order; returns the code of the first that fails, or
// nullptr when all pass. Without an observer, one call runs them all.
template <class Trace>
const char* edit_step(const Call& call, Trace& trace) {
  if constexpr (!Trace::enabled) return first_failed_edit(call);
  for (std::size_t i = 0; i < kEdits.size(); ++i) {
    const bool failed = kEdits[i].fails(call);
    if constexpr (Trace::enabled)
      trace.step(step_name::edit, kEdits[i].description,
                 {number(figure_name::order, static_cast<long long>(i + 1)),
                  text_value(figure_name::code, kEdits[i].code),
                  text_value(figure_name::outcome, failed ? "fail" : "pass")});
    if (failed) return kEdits[i].code;
  }
  return nullptr;
}

}  // namespace kvpay::detail
