// The two ways of pairing the rows of two files, shared by compare and diff:
// the rows of one file stream through worker threads, each paired with a row
// of results of the other file, by position or by a key column. What a row
// of the streamed file is (a claim to be priced, or a row of results) is the
// business of a RowComparer, one per worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/compare_render.h"
#include "compare/compare_results.h"
#include "input/input_open.h"

namespace kvpay::cli {

class RowComparer {
 public:
  virtual ~RowComparer() = default;
  // Reads a row of the streamed file. False, with side() and error() set
  // as far as the row allows, when it cannot be read.
  virtual bool read(const InputFile& file, std::string_view text, const RawRow& raw) = 0;
  virtual RowSide side() const = 0;
  virtual const std::string& error() const = 0;
  // Compares the row last read, number row of the pairs, with other.
  virtual void compare(std::uint64_t row, const ResultRow& other, CompareReport& report) = 0;
};

struct Pairing {
  std::optional<std::string> key;  // pair by this column; else by position
  std::size_t show = 10;
  bool quiet = false;
  // One per worker thread.
  std::vector<std::unique_ptr<RowComparer>> comparers;
};

// Pairs each row of streamed with the row of other in the same place,
// into outcome (claims: streamed; other: other); row messages go to stderr.
void pair_by_position(OpenInput& streamed, OpenInput& other, Pairing& pairing,
                      CompareOutcome& outcome);

// Pairs each row of streamed with the row of other that has its key, into
// outcome (with outcome.keyed set). other is read first, and only the hash
// of each key and where its row lies are held; rows without a partner,
// without a key, or with a key an earlier row of their file had, are
// counted and reported by key. False, with error set, when the rows of
// other cannot be kept or read again.
bool pair_by_key(OpenInput& streamed, OpenInput& other, Pairing& pairing, CompareOutcome& outcome,
                 std::string& error);

}  // namespace kvpay::cli
