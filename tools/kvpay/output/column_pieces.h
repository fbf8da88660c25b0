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
};

std::vector<ColumnPiece> column_pieces(const std::vector<OutputColumn>& columns);

}  // namespace kvpay::cli
