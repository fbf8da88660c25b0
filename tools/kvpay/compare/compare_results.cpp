/*
 * Turns one row of results, whatever its format, back into the two fixed records, so that later
 * comparison works on bytes alone. A records line is split and converted to ASCII, while a CSV or
 * JSON row is parsed into values that are placed at the offsets of the layout description. Both
 * the parser and the placing loop depend on one shared column order, built once. A row that fails
 * at some step gets an error text and must not be compared.
 */
#include "compare/compare_results.h"

#include <cstring>

#include "common/decimal_text.h"
#include "common/messages.h"
#include "input/convert.h"

namespace kvpay::cli {
namespace {

// The column names that are no field; the rest come from the description.
constexpr std::string_view kOutcomeColumn = "outcome";
constexpr std::string_view kErrorColumn = "error";
constexpr std::size_t kErrorIndex = 2;  // after return_code and outcome

struct ResultColumns {
  ColumnSet set;
  std::vector<const kvpay_field*> fields;  // per column; null for outcome and error
};

// Builds names and fields in step: index 0 is return_code, 1 outcome, 2 error, and 3 the first
// output. kErrorIndex and the loop in read rely on this order, so a column added to one list needs
// its partner in the other.
const ResultColumns& columns() {
  static const ResultColumns built = [] {
    const LayoutView& view = layout();
    std::vector<std::string_view> names{view.return_code->column, kOutcomeColumn, kErrorColumn};
    std::vector<const kvpay_field*> fields{view.return_code, nullptr, nullptr};
    for (const kvpay_field* f : view.outputs) {
      names.emplace_back(f->column);
      fields.push_back(f);
    }
    return ResultColumns{ColumnSet(std::move(names)), std::move(fields)};
  }();
  return built;
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

const ColumnSet& result_columns() { return columns().set; }

bool ResultReader::read(const InputFile& file, std::string_view text, const RawRow& raw,
                        ResultRow& row) {
  row.line = raw.line;
  row.has_id = false;
  row.id.clear();
  // The caller may reuse the row, so both records are blanked before anything can fail; bytes of
  // an earlier row would otherwise show up as differences.
  row.call.result.fill(' ');
  row.call.payment.fill(' ');
  row.error = framing_problem(file, raw);
  if (!row.error.empty()) return false;

  if (file.format == Format::records) {
    // The exact length, 62 + 189 = 251 bytes, is what keeps the two copies below inside the line.
    if (text.size() != kResultLineSize) {
      row.error = "a records line of results holds " + std::to_string(kResultLineSize) +
                  " bytes (" + std::to_string(KVPAY_RESULT_RECORD_SIZE) + " result, " +
                  std::to_string(KVPAY_PAYMENT_RECORD_SIZE) + " payment); this one " +
                  std::to_string(text.size());
      return false;
    }
    std::memcpy(row.call.result.data(), text.data(), row.call.result.size());
    std::memcpy(row.call.payment.data(), text.data() + row.call.result.size(),
                row.call.payment.size());
    record_to_ascii(file.coding.encoding, KVPAY_RESULT_RECORD, row.call.result.data());
    record_to_ascii(file.coding.encoding, KVPAY_PAYMENT_RECORD, row.call.payment.data());
    return true;
  }

  row.error = file.format == Format::csv ? file.columns.to_row(text, fields_, input_)
                                         : json_.to_row(text, input_);
  // The id is taken over before the error test, so that a rejected row can still be reported by
  // it.
  row.has_id = input_.has_id;
  row.id = input_.id;
  if (!row.error.empty()) return false;
  // Tested before the values are placed, so the message gives the row's own error instead of a
  // complaint about a field. A cell of only spaces or tabs counts as no error.
  const InputValue& error = input_.values[kErrorIndex];
  if (error.kind != InputValue::Kind::absent && !blank(error.text)) {
    row.error = "no result, only the error " + quoted(std::string_view(error.text));
    return false;
  }
  const ResultColumns& cols = columns();
  for (std::size_t i = 0; i < cols.fields.size(); ++i) {
    const kvpay_field* f = cols.fields[i];
    if (f == nullptr) continue;
    std::string problem =
        put_value(*f, input_.values[i], row.call.record(f->record_id) + f->offset);
    if (!problem.empty()) {
      row.error = std::string(f->column) + ": " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace kvpay::cli
