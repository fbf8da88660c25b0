// The report of a comparison: text for people, or one JSON document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/compare_rows.h"
#include "compare/compare_settings.h"

namespace kvpay::cli {

// A row of one file whose key has no row in the other.
struct UnpairedRow {
  std::uint64_t row = 0;  // within its file, from 1
  std::uint64_t line = 0;
  std::string id;
};

// What pairing by a key column found besides the pairs.
struct KeyedPairing {
  std::string key;                   // the column
  std::uint64_t only_in_claims = 0;  // claims whose key no other row has
  std::uint64_t only_in_other = 0;   // other rows whose key no claim has
  std::uint64_t no_key_claims = 0;   // rows without a key (not compared)
  std::uint64_t no_key_other = 0;
  std::uint64_t repeated_claims = 0;  // claims whose key an earlier claim had
  std::uint64_t repeated_other = 0;   // other rows whose key an earlier row had (not compared)
  std::vector<UnpairedRow> claims_only_shown;
  std::vector<UnpairedRow> other_only_shown;

  bool anything_unpaired() const {
    return only_in_claims + only_in_other + no_key_claims + no_key_other + repeated_claims +
               repeated_other >
           0;
  }
};

struct CompareOutcome {
  std::string claims_name;
  std::string other_name;
  std::uint64_t claims_rows = 0;
  std::uint64_t other_rows = 0;
  std::size_t show = 0;  // the most rows of each kind shown
  const CompareSettings* settings = nullptr;
  std::optional<KeyedPairing> keyed;  // when rows are paired by key
  CompareReport report;
};

std::string render_text(const CompareOutcome& outcome);
std::string render_json(const CompareOutcome& outcome);

}  // namespace kvpay::cli
