// kvpay compare: prices the claims of one file and compares every result,
// field by field, with another implementation's results for the same
// claims, in the same order or paired by a key column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/formats.h"
#include "common/host_records.h"
#include "compare/compare_settings.h"

namespace kvpay::cli {

struct CompareOptions {
  std::string claims;  // "-": standard input
  std::string other;
  std::optional<Format> claims_format;
  std::optional<Format> other_format;
  // --framing, --encoding: how records are kept, in CLAIMS and in OTHER.
  RecordsCoding coding;
  std::string output = "-";
  std::size_t jobs = 0;  // 0: one per core
  std::size_t show = 10;
  bool json = false;
  bool quiet = false;
  CompareSettings settings;        // --fields, --tolerance
  std::optional<std::string> key;  // pair rows by this column instead of by position
  // --delimiter: between the fields of a CSV file, either side; without
  // it a tab for a .tsv file, else a comma.
  std::optional<char> delimiter;
};

// Exit status: 0 nothing differs but known differences, 1 something differs
// (a field, a row that could not be read, the number of rows), 2 a file could
// not be read or the report written.
int compare_command(const CompareOptions& options);

// The text `kvpay compare --help` shows after its options: the formats, then
// what the exit status says and an example.
std::string compare_help();

}  // namespace kvpay::cli
