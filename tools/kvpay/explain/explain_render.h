// The two forms of an explanation: readable text and JSON. Both are built
// only from the steps the routine reported and the records it returned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pricing.h"
#include "explain/trace_collector.h"
#include "input/claim_changes.h"

namespace kvpay::cli {

struct Explained {
  std::string input;  // name of the input; "" for a claim that came from no file
  std::uint64_t line = 0;
  std::uint64_t row = 0;  // row number within the input, from 1
  const std::string* id = nullptr;
  const std::vector<Step>* steps = nullptr;
  const CallRecords* call = nullptr;
  const std::vector<ClaimChange>* changes = nullptr;  // made to the claim, when any
  bool from_blanks = false;                           // no input: a claim of blanks and the changes
};

std::string explain_text(const Explained& e);

// {"input", "line", "row", "id", ("set": {column: value},) "steps": [{"step",
//  "note", "values": {...}}], "result": the row that price writes in JSON
//  Lines}; input, line and row are null for a claim from blanks, and left
//  out when e.input is "" (a claim that came from no input).
std::string explain_json(const Explained& e);

}  // namespace kvpay::cli
