// libFuzzer target: arbitrary bytes as a request to kvpay serve, its head or
// a claim's body (see serve_request_check.h for what is checked).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "serve_request_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = kvpay::fuzz::check_serve_request(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "serve request: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
