// The chosen columns of a row cut once into the pieces a writer writes in
// turn: the id, a kept column, a run of columns that the return code alone
// decides (return_code, outcome, error), or a run of output fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/column_choice.h"

namespace kvpay::cli {

struct ColumnPiece {
  enum class Kind : std::uint8_t { id, kept, codes, fields };
  Kind kind = Kind::id;
  std::size_t first = 0;  // its first column, into the chosen columns
  std::size_t count = 1;  // its columns, one for id and kept
  // kept: its index into the kept columns; codes: which run of code
  // columns it is, in order.
  std::size_t index = 0;
  // fields: its fields, from begin to end, among the fields of the field
  // columns in order; the index of each that is not a checked figure among
  // them, then end.
  std::size_t begin = 0, end = 0;
  std::vector<std::size_t> run_ends;
};

// The pieces of columns; run_ends: the index of each field of the field
// columns that is not a checked figure (FigureBytes::run_ends).
std::vector<ColumnPiece> column_pieces(const std::vector<OutputColumn>& columns,
                                       const std::vector<std::size_t>& run_ends = {});

}  // namespace kvpay::cli
