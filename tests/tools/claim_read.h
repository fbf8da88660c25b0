// What reading one claim row gives, for tests that compare a reader's way
// straight into records with the reference way through named values: the
// problem, the id, and the records when the row is read.
#pragma once

#include <ostream>
#include <string>

#include "input/convert.h"

namespace kvpay::cli::test {

struct ClaimRead {
  std::string problem;
  bool has_id = false;
  std::string id;
  std::string records;  // claim, provider and wage index bytes; "" when refused

  bool operator==(const ClaimRead&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ClaimRead& r) {
  return os << "{problem '" << r.problem << "', id " << (r.has_id ? "'" + r.id + "'" : "none")
            << ", " << r.records.size() << " record bytes}";
}

// The three records end to end.
inline std::string bytes_of(const ClaimRecords& r) {
  return std::string(r.claim.data(), r.claim.size()) +
         std::string(r.provider.data(), r.provider.size()) +
         std::string(r.wage_index.data(), r.wage_index.size());
}

// The reference: the named values a reader gave (with its problem), then
// placed into records.
inline ClaimRead through_named_values(std::string problem, const InputRow& row) {
  ClaimRead out;
  out.problem = std::move(problem);
  out.has_id = row.has_id;
  out.id = row.id;
  if (!out.problem.empty()) return out;
  ClaimRecords records;
  out.problem = to_records(row, records);
  if (out.problem.empty()) out.records = bytes_of(records);
  return out;
}

}  // namespace kvpay::cli::test
