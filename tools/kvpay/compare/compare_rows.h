// Comparing this routine's result for a claim with the other
// implementation's, field by field, and the tally of what a comparison found.
//
// Compared are the fields the routine writes, by the column names of the
// layout description: return_code and calc_version always (every call
// writes them), and every other reported field when both sides calculated
// the claim ("00" or "02"). A rejected call writes nothing else, so what its
// record holds there is whatever its host left, and is not compared. When
// both rows carry an id, the ids are compared too: rows with different ids
// show that the two files are out of step.
//
// A claim that this routine rejects with a code the other may not know
// ("59", "61") while the other priced it is a known difference: counted
// apart with its reason, not as a mismatch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/pricing.h"
#include "compare/compare_results.h"
#include "compare/compare_settings.h"
#include "input/claim_reader.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {

struct ComparedColumn {
  std::string_view name;
  const kvpay_field* field;  // null for the id
};
// id, return_code, then every reported field in description order.
const std::vector<ComparedColumn>& compared_columns();

struct KnownReason {
  std::string_view code;  // this routine's code
  std::string reason;     // from the code's name: "unreadable number"
};
const std::vector<KnownReason>& known_reasons();

struct ColumnTally {
  std::uint64_t rows = 0;           // rows in which the column differs
  bool measured = false;            // at least one of them differs between two numbers
  std::int64_t largest = 0;         // the largest |other - this|, in units of the last digit
  std::uint64_t within_rows = 0;    // rows in which it differs by no more than the tolerance
  std::int64_t within_largest = 0;  // the largest of those differences
  __int128 net =
      0;  // the sum of this - other over the rows counted in rows, where both are numbers
};

// Where a row of one side lies, and its key.
struct RowSide {
  std::uint64_t line = 0;
  bool has_id = false;
  std::string_view id;
};

struct RowPlace {
  std::uint64_t row = 0;  // from 1, counting the rows of both files alike
  std::uint64_t claims_line = 0;
  std::uint64_t other_line = 0;
  bool has_id = false;
  std::string id;  // the claim's, else the other row's
};

struct FieldDifference {
  std::size_t column = 0;  // into compared_columns()
  std::string other;       // the bytes of the field (for the id, its text)
  std::string mine;
};

struct DifferingRow {
  RowPlace place;
  std::vector<FieldDifference> fields;
};

struct KnownRow {
  RowPlace place;
  std::size_t reason = 0;  // into known_reasons()
  std::string other_code;
};

struct CompareReport {
  std::uint64_t compared = 0;  // pairs of rows that could both be read
  std::uint64_t identical = 0;
  std::uint64_t differing = 0;
  std::uint64_t known = 0;
  std::uint64_t within_tolerance = 0;  // rows whose every difference is within the tolerance
  std::uint64_t not_compared = 0;      // pairs in which a row could not be read
  std::uint64_t claims_unreadable = 0;
  std::uint64_t other_unreadable = 0;
  std::vector<std::uint64_t> known_by_reason;  // per known_reasons()
  std::vector<ColumnTally> columns;            // per compared_columns()
  std::vector<DifferingRow> shown;             // the first differing rows
  std::vector<KnownRow> known_shown;           // the first known differences
  // Per return code, the rows compared that hold it: [0] on the other side,
  // [1] on this side (when the settings count them).
  std::map<std::string, std::array<std::uint64_t, 2>> return_codes;

  CompareReport();
  // Adds the tally of the rows that follow; their details are kept while
  // fewer than show rows of their kind are.
  void add(CompareReport&& later, std::size_t show);
};

// Compares the pair of rows number row into report, as settings choose.
void compare_row(std::uint64_t row, const ClaimRow& claim, const CallRecords& mine,
                 const ResultRow& other, const CompareSettings& settings, std::size_t show,
                 CompareReport& report);

// The same for two rows of results, without known differences: every
// field in which they differ is a difference.
void compare_results(std::uint64_t row, const ResultRow& mine, const ResultRow& other,
                     const CompareSettings& settings, std::size_t show, CompareReport& report);

// The value of a digit field, in units of its last digit, or nothing when it
// holds anything but digits (and a sign byte).
std::optional<std::int64_t> digit_value(const kvpay_field& f, const char* bytes);

// A compared value as the report shows it: a digit field as a decimal at
// its scale, anything else as its text (non-printable bytes as \xNN, quoted).
struct ShownValue {
  std::string text;
  bool number = false;
};
ShownValue shown_value(const ComparedColumn& column, std::string_view bytes);

}  // namespace kvpay::cli
