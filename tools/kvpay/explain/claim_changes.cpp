/*
 * Changes a claim's columns from COLUMN=VALUE texts. parse_change() splits one text and refuses
 * unknown columns, check_changes() then tries the whole set on a blank claim, and
 * read_changed_row() reads a row with the changes in place. The order matters: the code that
 * applies changes uses the index of a column without checking it, so names must have passed
 * parse_change() before.
 */
#include "explain/claim_changes.h"

#include <algorithm>

#include "common/layout_view.h"
#include "common/messages.h"
#include "input/convert.h"
#include "input/jsonl_input.h"

namespace kvpay::cli {

std::string parse_change(std::string_view text, ClaimChange& change) {
  // The first '=' splits, so a value may hold more of them: id=a=b sets id to "a=b". The value may
  // also be empty.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return "--set " + quoted(text) + ": expected COLUMN=VALUE, such as age=70";
  const std::string_view column = text.substr(0, equals);
  if (column != kIdColumn && claim_columns().index(column) < 0) {
    std::string names(kIdColumn);
    for (const kvpay_field* f : layout().inputs) names += std::string(", ") + f->column;
    return "--set " + quoted(text) + ": " + quoted(column) +
           " is no claim column; the columns are " + names;
  }
  change.column = std::string(column);
  change.value = std::string(text.substr(equals + 1));
  return {};
}

std::string apply_changes(const std::vector<ClaimChange>& changes, ClaimRow& row) {
  const LayoutView& view = layout();
  for (const ClaimChange& c : changes) {
    // The id lives beside the records, not in them, so it is set on the row itself; an empty value
    // takes the id away.
    if (c.column == kIdColumn) {
      row.has_id = !c.value.empty();
      row.id = c.value;
      continue;
    }
    const kvpay_field& f = *view.inputs[static_cast<std::size_t>(view.input_index(c.column))];
    char* dest = row.records.record(f.record_id) + f.offset;
    // The whole field is blanked first, so that nothing of the old value is left beside a shorter
    // new one.
    std::fill(dest, dest + f.width, ' ');
    InputValue value;
    value.kind = InputValue::Kind::text;
    value.text = c.value;
    std::string problem = put_value(f, value, dest);
    if (!problem.empty()) return c.column + ": " + problem;
  }
  return {};
}

// In CSV and JSON Lines the changes replace the named values before these are checked, so a bad
// value in a changed column does not stop the row from being read. Records, rows without changes
// and rows with a framing problem go through ClaimReader instead.
bool read_changed_row(const InputFile& file, std::string_view text, const RawRow& raw,
                      const std::vector<ClaimChange>& changes, ClaimRow& row) {
  row = ClaimRow{};
  if (changes.empty() || file.format == Format::records || raw.problem != RawRow::Problem::none) {
    // The bytes of a records line are taken as they are: the changes go
    // over them.
    ClaimReader reader;
    if (!reader.read(file, text, raw, row)) return false;
    (void)apply_changes(changes, row);  // checked on blanks before
    return true;
  }
  // The named values of the row, changed, then placed and checked.
  InputRow values;
  std::vector<std::string> fields;
  row.line = raw.line;
  row.error = file.format == Format::csv ? file.columns.to_row(text, fields, values)
                                         : JsonlReader().to_row(text, values);
  // Copied before the error is looked at, so that a row that fails still carries the id found.
  row.has_id = values.has_id;
  row.id = values.id;
  if (!row.error.empty()) return false;
  const LayoutView& view = layout();
  for (const ClaimChange& c : changes) {
    if (c.column == kIdColumn) {
      row.has_id = !c.value.empty();
      row.id = c.value;
      continue;
    }
    InputValue& value = values.values[static_cast<std::size_t>(view.input_index(c.column))];
    value.clear();
    value.kind = InputValue::Kind::text;
    value.text = c.value;
  }
  row.error = to_records(values, row.records);
  return row.error.empty();
}

std::string check_changes(const std::vector<ClaimChange>& changes) {
  for (std::size_t i = 0; i < changes.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (changes[k].column == changes[i].column)
        return "--set: " + changes[i].column + " is set twice";
  // The trial on a blank claim finds bad values before a row is read; read_changed_row() counts on
  // it when it drops the result of apply_changes().
  ClaimRow blank;
  const std::string problem = apply_changes(changes, blank);
  return problem.empty() ? problem : "--set " + problem;
}

std::string changes_text(const std::vector<ClaimChange>& changes) {
  std::string text;
  for (const ClaimChange& c : changes) {
    if (!text.empty()) text += ", ";
    text += c.column + "=" + c.value;
  }
  return text;
}

}  // namespace kvpay::cli
