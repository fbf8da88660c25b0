// The scenarios of a what-if run (price --scenarios FILE): a CSV file whose
// first column, scenario, names each scenario, and whose other columns are
// claim columns, each value one that the scenario gives every claim; a
// blank value leaves that column of the claims as it is.
//
//   scenario,age,day_count
//   base,,
//   older,70,
//   longer,,12
#pragma once

#include <string>
#include <vector>

#include "input/claim_changes.h"

namespace kvpay::cli {

struct Scenario {
  std::string name;
  std::vector<ClaimChange> changes;  // in the order of the file's columns
};

// The most scenarios a file may list: each multiplies the rows a run writes
// and holds in flight.
inline constexpr std::size_t kMostScenarios = 1000;

// Reads the scenarios of the file at path, in its order. Returns "" or the
// problem as a message names it: "whatif.csv:3: ..." (the line of the row
// at fault), or "whatif.csv: ..." for a file that cannot be read.
std::string read_scenarios(const std::string& path, std::vector<Scenario>& scenarios);

// The scenarios a price run prices each row in: those of file (when not
// ""), each after the changes of sets; else one of the changes of sets
// alone, when there are any; else none. Returns "" or the whole message
// for stderr: a usage error (a change that cannot be made, standard input
// for file), or what is wrong with the file.
std::string run_scenarios(const std::vector<ClaimChange>& sets, const std::string& file,
                          std::vector<Scenario>& scenarios);

// The same for the text of such a file, named name in the problems.
std::string scenarios_from_text(const std::string& name, std::string_view text,
                                std::vector<Scenario>& scenarios);

}  // namespace kvpay::cli
