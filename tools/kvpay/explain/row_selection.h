// The rows explain shows, found in one pass over the input: rows by number
// (--row 3,7), the first row with each id (--id a,b), or the first row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_open.h"

namespace kvpay::cli {

struct RowRequest {
  std::vector<std::uint64_t> rows;  // from 1
  std::vector<std::string> ids;
};

struct SelectedRow {
  bool found = false;
  bool readable = false;
  std::uint64_t number = 0;  // the row's number in the input, from 1
  ClaimRow claim;
};

struct Selection {
  std::vector<SelectedRow> rows;  // one per request, in the order asked; one for none
  std::uint64_t rows_read = 0;    // the rows of the input read to find them
};

// Finds the requested rows, reading no further than the last of them.
Selection select_rows(OpenInput& input, const RowRequest& request);

// Why request number i was not found: "no row 9", "no row with id 'x'".
std::string not_found(const RowRequest& request, std::size_t i);

}  // namespace kvpay::cli
