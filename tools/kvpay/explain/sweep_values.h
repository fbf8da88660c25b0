// The values a sweep prices one claim at: one numeric claim column taken
// over a range, FROM to TO in steps of STEP, or through a list. Values are
// decimal texts stepped exactly, in integers at the finest scale of the
// range, never through binary floating point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::cli {

// The most values one sweep prices.
inline constexpr std::size_t kMaxSweepPoints = 10000;

struct SweepValues {
  std::string column;               // a claim column of digits
  std::size_t input = 0;            // its index into layout().inputs
  std::vector<std::string> values;  // in the order priced, each one its field can hold
};

// Takes column for a sweep: a claim column of digits (no text, code or
// date). Returns "" or the problem, which names the columns that can be
// swept.
std::string sweep_column(std::string_view column, SweepValues& sweep);

// Values from `from` to `to` (inclusive when a step lands on it) in steps
// of `step`, each at the finest scale of the three: "0.9", "1.1", "0.05"
// give 0.90, 0.95, 1.00, 1.05, 1.10. Returns "" or the problem: a text
// that is no decimal number, a step that is not above 0, FROM above TO,
// more than kMaxSweepPoints values, a value the column's field cannot hold.
std::string sweep_range(std::string_view from, std::string_view to, std::string_view step,
                        SweepValues& sweep);

// The values as given, each one the column's field can hold and none given
// twice (1 and 1.0 are the same value). Returns "" or the problem.
std::string sweep_list(const std::vector<std::string>& values, SweepValues& sweep);

// Reads "COLUMN=FROM..TO", "COLUMN=FROM..TO:STEP" (the step 1 without it)
// or "COLUMN=V1,V2,...". Returns "" or the problem.
std::string parse_sweep(std::string_view text, SweepValues& sweep);

}  // namespace kvpay::cli
