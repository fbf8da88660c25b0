// The two forms of an explanation: readable text and JSON. Both are built
// only from the steps the routine reported and the records it returned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pricing.h"
#include "explain/trace_collector.h"

namespace kvpay::cli {

struct Explained {
  std::string input;  // name of the input
  std::uint64_t line = 0;
  std::uint64_t row = 0;  // row number within the input, from 1
  const std::string* id = nullptr;
  const std::vector<Step>* steps = nullptr;
  const CallRecords* call = nullptr;
};

std::string explain_text(const Explained& e);

// {"input", "line", "row", "id", "steps": [{"step", "note", "values": {...}}],
//  "result": the row that price writes in JSON Lines}
std::string explain_json(const Explained& e);

}  // namespace kvpay::cli
