/*
 * Turns one raw row into a ClaimRow, or into an error text and false. CSV and JSON rows are parsed
 * into input_ and then converted by to_records; a line in the records format fills row.records
 * directly and has no id.
 */
#include "claim_reader.h"

#include "convert.h"
#include "records_input.h"

namespace kvpay::cli {

bool ClaimReader::read(const InputFile& file, std::string_view text, const RawRow& raw,
                       ClaimRow& row) {
  row.line = raw.line;
  // The row may be reused, so old results are cleared; row.records is not, and means nothing after
  // false.
  row.has_id = false;
  row.id.clear();
  row.error.clear();
  switch (raw.problem) {
    case RawRow::Problem::too_long:
      row.error = "row longer than " + std::to_string(kMaxRowBytes) + " bytes";
      if (file.format == Format::csv) row.error += " (is a quote left open?)";
      return false;
    case RawRow::Problem::open_quote:
      row.error = "a quoted field is still open at the end of the input";
      return false;
    case RawRow::Problem::none:
      break;
  }
  if (file.format == Format::records) {
    row.error = records_from_line(text, row.records);
    return row.error.empty();
  }
  row.error = file.format == Format::csv ? file.columns.to_row(text, fields_, input_)
                                         : json_.to_row(text, input_);
  // Copied before the error check, so a refused row can still carry its id.
  row.has_id = input_.has_id;
  row.id = input_.id;
  if (row.error.empty()) row.error = to_records(input_, row.records);
  return row.error.empty();
}

}  // namespace kvpay::cli
