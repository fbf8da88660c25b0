// kvpay diff: two runs of priced rows (yesterday's and today's, or two
// implementations' in the same columns) set side by side: the rows added,
// removed and changed, paired by a key column or by position, the fields
// that changed with both values and the difference, and a summary per
// field and per return code.
#pragma once

#include <optional>
#include <string>

#include "common/formats.h"
#include "compare/paired_inputs.h"

namespace kvpay::cli {

struct DiffOptions : PairedRunOptions {
  std::string old_path;  // "-": standard input
  std::string new_path;
  std::optional<Format> old_format;
  std::optional<Format> new_format;
};

// Exit status: 0 the runs agree (differences within the tolerance
// aside), 1 a row was added, removed or changed or could not be read, 2 a
// file could not be read or the report written.
int diff_command(const DiffOptions& options);

// The text `kvpay diff --help` shows after its options.
std::string diff_help();

}  // namespace kvpay::cli
