// Input reading and row conversion together: one raw row of an input, in
// whatever format, becomes the records of one claim or a row error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/formats.h"
#include "common/host_records.h"
#include "common/pricing.h"
#include "input/csv_input.h"
#include "input/input_row.h"
#include "input/jsonl_input.h"
#include "input/records_input.h"
#include "input/row_framer.h"

namespace kvpay::cli {

// What the rows of one input share; fixed once its header is read.
struct InputFile {
  std::string name;  // for messages
  Format format = Format::csv;
  CsvColumns columns;    // CSV only
  std::string header;    // the CSV header row as written (no line end); CSV only
  RecordsCoding coding;  // records only
};

struct ClaimRow {
  std::uint64_t line = 0;
  bool has_id = false;
  std::string id;
  ClaimRecords records;
  std::string error;  // why the row could not be turned into records
};

// For a CSV input of claims whose header leaves out claim columns, the
// notice that says which ("NAME has no column 'age', 'charges': every row
// takes them as blank"); else "". Said once per input: rows that lack a
// column are no row errors, and a rejection they cause would not say why.
std::string missing_columns_notice(const InputFile& file);

// Why a row that the framer flagged cannot be read, or "" when it was not.
std::string framing_problem(const InputFile& file, const RawRow& raw);

// Keeps per-thread parsing state; use one reader per thread.
class ClaimReader {
 public:
  // Reads one row. Returns false, with row.error set, when it cannot be
  // turned into records.
  bool read(const InputFile& file, std::string_view text, const RawRow& raw, ClaimRow& row);
  // The same, claim set to the row's records: for an ASCII records line,
  // where they lie in text (which must outlive their use), not copied into
  // row.records; for any other row, row.records.
  bool read(const InputFile& file, std::string_view text, const RawRow& raw, ClaimRow& row,
            ClaimView& claim) {
    if (file.format == Format::records && file.coding.encoding == Encoding::ascii &&
        raw.problem == RawRow::Problem::none && records_in_line(text, claim)) {
      row.line = raw.line;
      row.has_id = false;
      row.id.clear();
      row.error.clear();
      return true;
    }
    claim = row.records.view();
    return read(file, text, raw, row);
  }

 private:
  JsonlReader json_;
  InputRow input_;
  std::vector<std::string> fields_;
};

}  // namespace kvpay::cli
