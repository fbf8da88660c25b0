// What a price run is, worked out from its options before any row is read:
// the inputs, the scenarios, the delimiter and choice of columns of the
// output; and the usage errors that stop a run before it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/output.h"
#include "price/price_command.h"
#include "price/scenarios_file.h"

namespace kvpay::cli {

struct PricePlan {
  std::vector<std::string> inputs;  // as given; "-" alone when none is
  std::vector<Scenario> scenarios;  // each row priced once per scenario (none: once)
  bool named = false;               // --scenarios: each row carries its scenario's name
  std::uint64_t total_bytes = 0;    // of the regular files among the inputs
  // For the writer of chosen columns; none: the output written as it
  // always was.
  std::optional<RowChoice> choice;
};

// "" with plan filled in, else the whole message for stderr.
std::string plan_price_run(const PriceOptions& options, PricePlan& plan);

// "" when output of format (when known) can be written as options ask,
// else the whole message for stderr.
std::string output_format_problem(const PriceOptions& options, bool named,
                                  std::optional<Format> format);

}  // namespace kvpay::cli
