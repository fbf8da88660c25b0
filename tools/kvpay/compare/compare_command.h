// kvpay compare: prices the claims of one file and compares every result,
// field by field, with another implementation's results for the same
// claims, in the same order or paired by a key column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/formats.h"
#include "compare/paired_inputs.h"

namespace kvpay::cli {

struct CompareOptions : PairedRunOptions {
  std::string claims;  // "-": standard input
  std::string other;
  std::optional<Format> claims_format;
  std::optional<Format> other_format;
};

// Exit status: 0 nothing differs but known differences, 1 something differs
// (a field, a row that could not be read, the number of rows), 2 a file could
// not be read or the report written.
int compare_command(const CompareOptions& options);

// The text `kvpay compare --help` shows after its options: the formats, then
// what the exit status says and an example.
std::string compare_help();

}  // namespace kvpay::cli
