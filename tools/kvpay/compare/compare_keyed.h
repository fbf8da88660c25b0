// Pairing the rows of the two files by a key column (the id) instead of by
// position: the other implementation's results are read first and held by
// key, then every claim is priced and compared with the row of its key.
#pragma once

#include "compare/compare_command.h"
#include "compare/compare_render.h"
#include "input/input_open.h"

namespace kvpay::cli {

// Compares every claim of claims with the row of other that has its key,
// into outcome (with outcome.keyed set); row messages go to stderr. Rows
// without a partner, without a key, or with a key an earlier row of their
// file had, are counted and reported by key.
void pair_by_key(OpenInput& claims, OpenInput& other, const CompareOptions& options,
                 CompareOutcome& outcome);

}  // namespace kvpay::cli
