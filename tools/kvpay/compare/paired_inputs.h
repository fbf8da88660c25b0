// The two inputs of a command that pairs rows (compare, diff): checked as
// the command line gives them, then opened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/formats.h"
#include "common/host_records.h"
#include "compare/compare_settings.h"
#include "input/input_open.h"

namespace kvpay::cli {

// The options of a command that pairs rows, besides its inputs.
struct PairedRunOptions {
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
  // --framing, --encoding: how records are kept, in either input.
  RecordsCoding coding;
};

struct InputChoice {
  const char* name;  // as the usage names it: "CLAIMS"
  std::string path;
  std::optional<Format> format;
  const char* format_flag;  // "--input-format"
  const ColumnSet* columns;
};

struct PairChoice {
  std::string_view command;
  InputChoice first, second;
  std::optional<std::string> key;
  std::string_view key_reason;  // why only the id can be the key
  std::string output;
  std::optional<char> delimiter;
  RecordsCoding coding;
};

// Checks the choice and opens both inputs into first and second. Returns
// 0, or the exit status of a usage error or an unreadable input after
// saying what is wrong.
int open_pair(const PairChoice& choice, OpenInput& first, OpenInput& second);

}  // namespace kvpay::cli
