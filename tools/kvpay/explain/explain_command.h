// kvpay explain: one claim priced with the routine's observer, shown step
// by step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/formats.h"
#include "explain/claim_changes.h"

namespace kvpay::cli {

struct ExplainOptions {
  std::string file = "-";
  std::optional<Format> input_format;
  std::vector<std::uint64_t> rows;  // from 1; none and no ids: the first row
  std::vector<std::string> ids;     // the first row with each
  // Made to each claim before it is priced. Without a file the claim starts
  // from blanks.
  std::vector<ClaimChange> changes;
  bool from_blanks = false;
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
