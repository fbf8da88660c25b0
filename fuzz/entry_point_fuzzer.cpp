// libFuzzer target: arbitrary bytes for all six records of KVPAY042 (see
// entry_point_check.h for what is checked after every call).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "entry_point_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = kvpay::fuzz::check_entry_point(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "KVPAY042: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
