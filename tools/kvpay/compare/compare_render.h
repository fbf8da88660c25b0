// The report of a comparison: text for people, or one JSON document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compare/compare_rows.h"

namespace kvpay::cli {

struct CompareOutcome {
  std::string claims_name;
  std::string other_name;
  std::uint64_t claims_rows = 0;
  std::uint64_t other_rows = 0;
  std::size_t show = 0;  // the most rows of each kind shown
  CompareReport report;
};

std::string render_text(const CompareOutcome& outcome);
std::string render_json(const CompareOutcome& outcome);

}  // namespace kvpay::cli
