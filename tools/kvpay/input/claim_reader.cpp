/*
 * Turns one framed input row into claim records or a row error, picking the path by the input's
 * format. A row the framer flagged is refused before any parsing, with its reason from
 * framing_problem. The parsing buffers belong to the reader and are reused from row to row.
 */
#include "input/claim_reader.h"

#include "common/messages.h"
#include "input/convert.h"
#include "input/records_input.h"

namespace kvpay::cli {

std::string missing_columns_notice(const InputFile& file) {
  if (file.format != Format::csv || !file.columns.reads_claims()) return {};
  const std::vector<std::string_view> missing = file.columns.missing();
  if (missing.empty()) return {};
  std::string text = file.name + " has no column ";
  for (std::size_t i = 0; i < missing.size(); ++i) text += (i > 0 ? ", " : "") + quoted(missing[i]);
  return text + (missing.size() == 1 ? ": every row takes it as blank"
                                     : ": every row takes them as blank");
}

std::string framing_problem(const InputFile& file, const RawRow& raw) {
  switch (raw.problem) {
    case RawRow::Problem::too_long:
      return "row longer than " + std::to_string(kMaxRowBytes) + " bytes" +
             (file.format == Format::csv ? " (is a quote left open?)" : "");
    case RawRow::Problem::open_quote:
      return "a quoted field is never closed (the row is read as this line alone)";
    case RawRow::Problem::none:
      break;
  }
  return {};
}

bool ClaimReader::read(const InputFile& file, std::string_view text, const RawRow& raw,
                       ClaimRow& row) {
  row.line = raw.line;
  row.has_id = false;
  row.id.clear();
  // Nothing has touched row.records yet, so after this refusal it still holds whatever an earlier
  // row left there.
  if (raw.problem != RawRow::Problem::none) {
    row.error = framing_problem(file, raw);
    return false;
  }
  // The records branch below does not assign the error itself, so an earlier row's message must go
  // here.
  row.error.clear();
  if (file.format == Format::records) {
    if (!records_from_line(text, row.records, row.error)) return false;
    for (const int record : kClaimLineRecords)
      record_to_ascii(file.coding.encoding, record, row.records.record(record));
    return true;
  }
  if (file.format == Format::csv && file.columns.reads_claims()) {
    row.error = file.columns.to_records(text, fields_, row.records, row.has_id, row.id);
    return row.error.empty();
  }
  if (file.format == Format::jsonl) {
    row.error = json_.to_records(text, row.records, row.has_id, row.id);
    return row.error.empty();
  }
  // CSV whose columns do not read as claims goes through input_ in two steps: split, then convert.
  row.error = file.columns.to_row(text, fields_, input_);
  // Copied before the error is tested, so a row refused for its field count keeps its id.
  row.has_id = input_.has_id;
  row.id = input_.id;
  if (row.error.empty()) row.error = to_records(input_, row.records);
  return row.error.empty();
}

}  // namespace kvpay::cli
