// One claim priced at every value of a sweep, and the prices written as CSV
// (the value, then the columns of a priced row) or as one JSON document
// mapping each value to its priced row.
#pragma once

#include <string>
#include <vector>

#include "common/pricing.h"
#include "explain/sweep_values.h"

namespace kvpay::cli {

// The calls of claim priced with the value of each point placed into the
// swept column as --set places a value (the field blanked, then filled),
// in the order of sweep.values.
std::vector<CallRecords> price_sweep(const ClaimRecords& claim, const SweepValues& sweep);

// The header, then one row per point: the value (named as the column, or
// input_NAME for a column that a priced row has too), then the row price
// writes for the call in CSV. id is the claim's, or null.
std::string sweep_csv(const SweepValues& sweep, const std::vector<CallRecords>& calls,
                      const std::string* id, char delimiter = ',');

// {"column": "day_count", "points": {"1": {the row price writes in JSON
// Lines}, "2": {...}, ...}}, a point per line, in the order of the values.
std::string sweep_json(const SweepValues& sweep, const std::vector<CallRecords>& calls,
                       const std::string* id);

}  // namespace kvpay::cli
