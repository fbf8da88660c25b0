// What a comparison looks at, as the command line chose it: which fields are
// compared (--fields), and the difference between two numbers that still
// counts as agreement (--tolerance), counted apart from real differences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::cli {

// A non-negative decimal amount held exactly: units of its last decimal.
struct Tolerance {
  std::int64_t units = 0;
  int decimals = 0;
  std::string text;  // for the report: "0.01", "5"
};

struct CompareSettings {
  // Per compared_columns(): whether the column is compared. The id is
  // always checked when both rows carry one (it tells whether the files are
  // in step); the others are those of --fields, or all.
  std::vector<bool> compared;
  bool fields_chosen = false;
  std::optional<Tolerance> tolerance;
  bool count_return_codes = false;  // tally the return codes of both sides of each pair

  CompareSettings();  // every column compared, no tolerance
};

// Chooses the columns of a list of output column names separated by commas.
// Returns "" or the problem (an unknown, repeated or empty name).
std::string choose_fields(std::string_view list, CompareSettings& settings);

// Reads a tolerance such as "0.01" or "5": digits with at most one point, at
// most 18 digits. Returns "" or the problem.
std::string parse_tolerance(std::string_view text, Tolerance& tolerance);

// Whether a difference of `difference` units of the last of `decimals`
// decimals is no larger than the tolerance.
bool within(const Tolerance& tolerance, std::int64_t difference, int decimals);

}  // namespace kvpay::cli
