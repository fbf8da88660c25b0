/*
 * Cuts the chosen columns into pieces in one pass, joining neighbours of a kind that runs, then
 * hands each fields piece its share of run_ends.
 */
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

std::vector<ColumnPiece> column_pieces(const std::vector<OutputColumn>& columns,
                                       const std::vector<std::size_t>& run_ends) {
  std::vector<ColumnPiece> pieces;
  std::size_t runs_of_codes = 0, fields = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnPiece::Kind kind = piece_kind(columns[i].kind);
    // id, return_code, outcome and two fields give three pieces: id, codes (first 1, count 2) and
    // fields (begin 0, end 2).
    if (pieces.empty() || pieces.back().kind != kind || !runs(kind)) {
      ColumnPiece piece;
      piece.kind = kind;
      piece.first = i;
      piece.count = 0;
      if (kind == ColumnPiece::Kind::kept) piece.index = columns[i].index;
      // CodeRuns stores its runs in this same order, so the number finds the run's text.
      if (kind == ColumnPiece::Kind::codes) piece.index = runs_of_codes++;
      piece.begin = piece.end = fields;
      pieces.push_back(piece);
    }
    ColumnPiece& piece = pieces.back();
    ++piece.count;
    if (kind == ColumnPiece::Kind::fields) piece.end = ++fields;
  }
  for (ColumnPiece& piece : pieces) {
    if (piece.kind != ColumnPiece::Kind::fields) continue;
    // Indexes count across all pieces: with fields 0-2 and 2-5, run_ends {1, 3} gives {1, 2} and
    // {3, 5}.
    for (const std::size_t end : run_ends)
      if (end >= piece.begin && end < piece.end) piece.run_ends.push_back(end);
    // Without this closing end, CsvWriter::write_fields would drop the figures after the last
    // unchecked field.
    piece.run_ends.push_back(piece.end);
  }
  return pieces;
}

}  // namespace kvpay::cli
