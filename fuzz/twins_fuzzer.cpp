// libFuzzer target: each fast path against its slow twin on the same input
// (see twins_check.h for the pairs and what is compared).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "twins_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = kvpay::fuzz::check_twins(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "twins: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
