// libFuzzer target: arbitrary bytes as a claims file in JSON Lines, read by the
// command-line tool's reader (see claim_reader_check.h for what is checked).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "claim_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem =
      kvpay::fuzz::check_claim_reader(kvpay::cli::Format::jsonl, data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "jsonl reader: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
