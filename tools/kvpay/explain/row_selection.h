// The rows explain shows, found in one pass over the input: rows by number
// (--row 3,7), the rows that start on given lines (--line 4,8), the first
// row with each id (--id a,b), or the first row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/claim_changes.h"
#include "input/input_open.h"

namespace kvpay::cli {

struct RowRequest {
  std::vector<std::uint64_t> rows;   // from 1
  std::vector<std::uint64_t> lines;  // of the input, from 1
  std::vector<std::string> ids;
  // Made to each row found before its values are checked (--set).
  std::vector<ClaimChange> changes;

  // The rows asked for: one for none.
  std::size_t size() const {
    const std::size_t n = rows.size() + lines.size() + ids.size();
    return n == 0 ? 1 : n;
  }
};

struct SelectedRow {
  bool found = false;
  bool readable = false;
  std::uint64_t number = 0;  // the row's number in the input, from 1
  ClaimRow claim;            // with the changes made
};

struct Selection {
  std::vector<SelectedRow> rows;  // one per request, in the order asked (rows, lines, ids)
  std::uint64_t rows_read = 0;    // the rows of the input read to find them
};

// Finds the requested rows, reading no further than the last of them. A
// row is found by its number, line and id as the input has them, and read
// with the changes.
Selection select_rows(OpenInput& input, const RowRequest& request);

// Why request number i was not found: "no row 9", "no row starts on line
// 9", "no row with id 'x'".
std::string not_found(const RowRequest& request, std::size_t i);

// "row 3 (line 4)"
std::string row_place(std::uint64_t number, std::uint64_t line);

}  // namespace kvpay::cli
