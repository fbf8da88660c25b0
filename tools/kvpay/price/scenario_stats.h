// What a what-if run (price --scenarios) reports of each scenario: its rows
// counted by return code, the exact sums of every payment column, and, when
// a scenario is named base, how each other scenario differs from it.
#pragma once

#include <string>
#include <vector>

#include "output/payment_sums.h"
#include "price/scenarios_file.h"

namespace kvpay::cli {

// The scenario the others are set against.
inline constexpr std::string_view kBaseScenario = "base";

// Two lines for standard error per scenario, each ended by LF: its counts,
// "kvpay: scenario 'older': 47 rows, 47 priced, 0 row errors; 35 calculated
// (00: 28, 02: 7), 12 rejected (...)", and the sum of every payment column
// over its rows, "kvpay: scenario 'older': sums total_payment 150123.45
// (+3915.21), stay_payment ...", with the difference from base in
// parentheses when a scenario is named so. grouped: counts in groups of
// three, as the summary on a terminal.
std::string scenario_summaries(const std::vector<Scenario>& scenarios,
                               const std::vector<PaymentTally>& tallies, bool grouped);

// The JSON member "scenarios":[...] of the --stats-json document: for each
// scenario in order its name, rows, priced, row_errors, return_codes (each
// code that occurred: its count and "payments", the sum of every payment
// column), "payments" over all its rows and, with a base scenario,
// "from_base": the same counts and sums less those of base. Sums are exact
// decimals at their column's scale, written as strings.
std::string scenarios_json(const std::vector<Scenario>& scenarios,
                           const std::vector<PaymentTally>& tallies);

}  // namespace kvpay::cli
