// The other implementation's results, one row per claim in the claims'
// order: records (per line the 62 bytes of ResultRecord and the 189 of
// PaymentRecord, as a host writes them after each call), or CSV / JSON Lines
// with the output columns of `price` (id, return_code, outcome, error and
// the reported fields). Each row becomes the two records again, so that both
// sides are compared byte for byte, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "common/pricing.h"
#include "input/claim_reader.h"
#include "input/input_row.h"
#include "input/jsonl_input.h"
#include "input/row_framer.h"

namespace kvpay::cli {

// The columns of a result row besides id: return_code, outcome, error, then
// the reported fields in description order. outcome is not read (it follows
// from return_code); a row with an error holds no result.
const ColumnSet& result_columns();

struct ResultRow {
  std::uint64_t line = 0;
  bool has_id = false;
  std::string id;
  CallRecords call;   // the bytes that no value gave are blanks
  std::string error;  // why the row holds no result that can be compared
};

// Keeps per-thread parsing state; use one reader per thread.
class ResultReader {
 public:
  ResultReader() : json_(result_columns()) {}
  // Reads one row. Returns false, with row.error set, when it holds no
  // result: it cannot be read, a value does not fit its field (it is never
  // rounded or cut), or its error column is not empty.
  bool read(const InputFile& file, std::string_view text, const RawRow& raw, ResultRow& row);

 private:
  JsonlReader json_;
  InputRow input_;
  std::vector<std::string> fields_;
};

}  // namespace kvpay::cli
