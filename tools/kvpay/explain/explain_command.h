// kvpay explain: one claim priced with the routine's observer, shown step
// by step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/formats.h"
#include "common/host_records.h"
#include "explain/sweep_values.h"
#include "input/claim_changes.h"

namespace kvpay::cli {

struct ExplainOptions {
  std::string file = "-";
  std::optional<Format> input_format;
  RecordsCoding input_coding;        // --framing, --encoding: how records input is kept
  std::vector<std::uint64_t> rows;   // from 1; none, no lines and no ids: the first row
  std::vector<std::uint64_t> lines;  // the row that starts on each line of the input
  std::vector<std::string> ids;      // the first row with each
  // Made to each claim before its values are checked and it is priced.
  std::vector<ClaimChange> changes;
  // Changes without a FILE: the claim starts from blanks, unless standard
  // input, which is no terminal, gives one.
  bool from_blanks = false;
  // --sweep: the one claim priced at each of these values of a column,
  // written as CSV (or JSON) instead of explained.
  std::optional<SweepValues> sweep;
  bool json = false;
  std::string output = "-";
  // --delimiter: between the fields of a CSV input; without it a tab for a
  // .tsv file, else a comma.
  std::optional<char> delimiter;
};

// Explains each row asked for, in the order asked: text one after the
// other, JSON one document, or an array of them when more than one row is
// asked for. Exit status: 0 explained (whatever the return code), 1 a row
// could not be read, 2 usage error, unreadable input, or no such row (the
// rows found are still explained).
int explain_command(const ExplainOptions& options);

// The text `kvpay explain --help` shows after its options: the formats, then
// what the exit status says and an example.
std::string explain_help();

}  // namespace kvpay::cli
