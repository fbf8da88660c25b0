// Output formatting: one output row per claim row, in csv, jsonl or records.
//
// csv and jsonl rows carry id, return_code, outcome, then every field the
// call reports (ResultRecord and PaymentRecord, by the column names of the
// layout description), digit fields as decimals at their field's scale. A
// rejected claim carries only what the routine wrote for it: its code, the
// outcome and calc_version. A row that could not be read carries its id and
// an error, and no figures. records rows are the 62 bytes of ResultRecord
// and the 189 of PaymentRecord as the call left them; a row that could not
// be read gives the same 251 bytes as blanks (no ReturnCode). Records in an
// EBCDIC encoding are those bytes converted, blanks included.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/column_choice.h"
#include "common/formats.h"
#include "common/host_records.h"
#include "common/pricing.h"

namespace kvpay::cli {

struct OutputRow {
  const std::string* id = nullptr;    // null when the row gave none
  const CallRecords* call = nullptr;  // null for a row error
  std::string_view error;
  // The values of the kept input columns (RowChoice::kept_names), or null.
  const std::vector<KeptValue>* kept = nullptr;
};

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // What comes before the first row (the CSV header).
  virtual void begin(std::string& out) const = 0;
  virtual void row(std::string& out, const OutputRow& row) const = 0;
  // For a writer whose row of a priced claim is the call's ResultRecord and
  // PaymentRecord as the call left them: that row added to out, the two
  // records blanks (to be priced into by price_into_blank before out grows
  // again) and what follows them written; their places. Other writers add
  // nothing and give null places; their rows are written by row().
  virtual CallPlace priced_row_in_place(std::string&) const { return {nullptr, nullptr}; }
};

// The writer of every column, comma-separated: make_writer(format,
// RowChoice{}).
std::unique_ptr<RowWriter> make_writer(Format format);

// The writer of records kept as coding says: each row's records in its
// encoding, then LF for lines, nothing for fixed framing. With the default
// coding, that of make_writer(Format::records).
std::unique_ptr<RowWriter> make_records_writer(const RecordsCoding& coding);

// The columns a run chose for its rows (price --columns, --keep,
// --delimiter).
struct RowChoice {
  std::vector<OutputColumn> columns = default_columns();  // every column, in order
  std::vector<std::string> kept_names;  // the name of each kept column (OutputColumn::index)
  char delimiter = ',';                 // between CSV fields
};

// The one writer of each format: of the chosen columns, for csv and jsonl;
// for records, whose layout is fixed, that of make_records_writer({}).
std::unique_ptr<RowWriter> make_writer(Format format, const RowChoice& choice);

}  // namespace kvpay::cli
