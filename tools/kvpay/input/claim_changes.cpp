/*
 * Parses, checks and applies column changes to claim rows. Changes are tried once on a blank row
 * by check_changes, and the later steps rely on that and ignore the result of applying them.
 * PlacedChanges then turns each change into ready field bytes, which ChangedRows lays over a row
 * that was read well; a row that could not be read goes through read_changed_row, where a change
 * may replace the value at fault.
 */
#include "input/claim_changes.h"

#include <algorithm>

#include "common/layout_view.h"
#include "common/messages.h"
#include "input/convert.h"
#include "input/jsonl_input.h"

namespace kvpay::cli {

std::string unknown_column(std::string_view column) {
  // The id is accepted separately because it is not among the layout's inputs listed below.
  if (column == kIdColumn || claim_columns().index(column) >= 0) return {};
  std::vector<std::string> names{std::string(kIdColumn)};
  for (const kvpay_field* f : layout().inputs) names.emplace_back(f->column);
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return quoted(column) + " is no claim column" + did_you_mean(column, names) +
         "; the columns are " + list;
}

std::string parse_change(std::string_view text, ClaimChange& change) {
  // Only the first equals sign separates, so a value may contain more of them, and "age=" gives an
  // empty value.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return "--set " + quoted(text) + ": expected COLUMN=VALUE, such as age=70";
  const std::string_view column = text.substr(0, equals);
  if (const std::string problem = unknown_column(column); !problem.empty())
    return "--set " + quoted(text) + ": " + problem;
  change.column = std::string(column);
  change.value = std::string(text.substr(equals + 1));
  return {};
}

namespace {

// Sets the id of row when c changes it; returns whether it does.
bool change_id(const ClaimChange& c, ClaimRow& row) {
  // An empty value takes the id away from the row.
  if (c.column != kIdColumn) return false;
  row.has_id = !c.value.empty();
  row.id = c.value;
  return true;
}

// The value c gives its column, as a CSV field would hold it.
InputValue changed_value(const ClaimChange& c) {
  InputValue value;
  value.kind = InputValue::Kind::text;
  value.text = c.value;
  return value;
}

// The column must be a known claim input and not the id: a negative index would become a huge one
// in the cast. Callers deal with the id first.
std::size_t input_of(const ClaimChange& c) {
  return static_cast<std::size_t>(layout().input_index(c.column));
}

}  // namespace

std::string apply_changes(const std::vector<ClaimChange>& changes, ClaimRow& row) {
  for (const ClaimChange& c : changes) {
    if (change_id(c, row)) continue;
    const kvpay_field& f = *layout().inputs[input_of(c)];
    char* dest = row.records.record(f.record_id) + f.offset;
    // The whole width is blanked first, so nothing of the old value can remain beside a shorter
    // new one.
    std::fill(dest, dest + f.width, ' ');
    std::string problem = put_value(f, changed_value(c), dest);
    // Stops at the first problem; changes earlier in the list have already been made to row.
    if (!problem.empty()) return c.column + ": " + problem;
  }
  return {};
}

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
  // The id is copied before the error check, so that a row that fails still carries what was read
  // of it.
  row.has_id = values.has_id;
  row.id = values.id;
  if (!row.error.empty()) return false;
  for (const ClaimChange& c : changes)
    if (!change_id(c, row)) values.values[input_of(c)] = changed_value(c);
  // Conversion comes after the changes, so a replaced value is never checked: a row whose age
  // would be refused here can still be read with age=70.
  row.error = to_records(values, row.records);
  return row.error.empty();
}

std::string check_changes(const std::vector<ClaimChange>& changes) {
  for (std::size_t i = 0; i < changes.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (changes[k].column == changes[i].column)
        return "--set: " + changes[i].column + " is set twice";
  // A blank row is enough for the trial, since put_value is given only the field and the new
  // value, over blanks.
  ClaimRow blank;
  const std::string problem = apply_changes(changes, blank);
  return problem.empty() ? problem : "--set " + problem;
}

// Keeps the addresses of file and raw, so both must outlive the calls to changed made for this
// row.
void ChangedRows::read(const InputFile& file, std::string_view text, const RawRow& raw) {
  file_ = &file;
  text_ = text;
  raw_ = &raw;
  readable_ = reader_.read(file, text, raw, read_);
}

// May be called repeatedly after one read, with different changes, as read_ itself is not altered.
// The row handed out is a member, overwritten by the next call that has changes or by the next
// read.
bool ChangedRows::changed(const PlacedChanges& changes, const ClaimRow*& row) {
  if (changes.empty()) {
    row = &read_;
    return readable_;
  }
  row = &changed_;
  if (!readable_) return read_changed_row(*file_, text_, *raw_, changes.changes(), changed_);
  changed_ = read_;
  changes.apply(changed_);
  return true;
}

PlacedChanges::PlacedChanges(std::vector<ClaimChange> changes) : changes_(std::move(changes)) {
  for (const ClaimChange& c : changes_) {
    if (c.column == kIdColumn) {
      sets_id_ = true;
      id_ = c.value;
      continue;
    }
    // Each change gets its own blank row, from which exactly the bytes of its field are cut. The
    // conversion is thus done once, not for every claim.
    ClaimRow blank;
    (void)apply_changes({c}, blank);  // checked before
    const kvpay_field& f = *layout().inputs[input_of(c)];
    placed_.push_back({f.record_id, static_cast<std::size_t>(f.offset),
                       std::string(blank.records.record(f.record_id) + f.offset,
                                   static_cast<std::size_t>(f.width))});
  }
}

// Cannot report a problem, as it only copies. The bytes span the full field width, spaces
// included, and so cover the old value entirely.
void PlacedChanges::apply(ClaimRow& row) const {
  if (sets_id_) {
    row.has_id = !id_.empty();
    row.id = id_;
  }
  for (const Placed& p : placed_)
    std::copy(p.bytes.begin(), p.bytes.end(), row.records.record(p.record) + p.offset);
}

// Joins the changes in the order given, as in "age=70, day_count=3"; no changes give an empty
// text.
std::string changes_text(const std::vector<ClaimChange>& changes) {
  std::string text;
  for (const ClaimChange& c : changes) {
    if (!text.empty()) text += ", ";
    text += c.column + "=" + c.value;
  }
  return text;
}

}  // namespace kvpay::cli
