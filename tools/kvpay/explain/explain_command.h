// kvpay explain: one claim priced with the routine's observer, shown step
// by step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/formats.h"

namespace kvpay::cli {

struct ExplainOptions {
  std::string file = "-";
  std::optional<Format> input_format;
  std::optional<std::uint64_t> row;  // from 1; default the first row
  std::optional<std::string> id;
  bool json = false;
  std::string output = "-";
};

// Exit status: 0 explained (whatever the return code), 1 the row could not
// be read, 2 usage error, unreadable input, or no such row.
int explain_command(const ExplainOptions& options);

// The text `kvpay explain --help` shows after its options: the formats, then
// what the exit status says and an example.
std::string explain_help();

}  // namespace kvpay::cli
