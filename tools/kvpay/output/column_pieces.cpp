#include "output/column_pieces.h"

namespace kvpay::cli {
namespace {

ColumnPiece::Kind piece_kind(OutputColumn::Kind kind) {
  switch (kind) {
    case OutputColumn::Kind::id:
      return ColumnPiece::Kind::id;
    case OutputColumn::Kind::kept:
      return ColumnPiece::Kind::kept;
    case OutputColumn::Kind::field:
      return ColumnPiece::Kind::fields;
    case OutputColumn::Kind::return_code:
    case OutputColumn::Kind::outcome:
    case OutputColumn::Kind::error:
      break;
  }
  return ColumnPiece::Kind::codes;
}

bool runs(ColumnPiece::Kind kind) {
  return kind == ColumnPiece::Kind::codes || kind == ColumnPiece::Kind::fields;
}

}  // namespace

std::vector<ColumnPiece> column_pieces(const std::vector<OutputColumn>& columns) {
  std::vector<ColumnPiece> pieces;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnPiece::Kind kind = piece_kind(columns[i].kind);
    if (!pieces.empty() && pieces.back().kind == kind && runs(kind))
      ++pieces.back().count;
    else
      pieces.push_back({kind, i, 1});
  }
  return pieces;
}

}  // namespace kvpay::cli
