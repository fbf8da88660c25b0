/*
 * Reads a delimiter's name, splits a row into fields and writes fields back, quoted where needed.
 * split_csv_row tries for_each_plain_field first and, only when that returns 0, walks the bytes
 * through csv_step, adding the checks on misplaced quotes that csv_step does not make.
 * append_csv_field sizes the string for the worst case, lets write_csv_field fill it and cuts off
 * the rest.
 */
#include "common/csv.h"

#include <cstring>

namespace kvpay::cli {

bool csv_delimiter(std::string_view name, char& delimiter) {
  if (name == "tab") {
    delimiter = '\t';
    return true;
  }
  if (name.size() != 1 || name[0] == '"' || name[0] == '\r' || name[0] == '\n') return false;
  delimiter = name[0];
  return true;
}

std::string split_csv_row(std::string_view row, std::vector<std::string>& fields, char delimiter) {
  // Fields are reused from row to row, keeping their storage.
  std::size_t count = 0;
  // Opens the field at position count. Strings beyond count may be left from an earlier, longer
  // row until a resize drops them.
  auto next_field = [&] {
    if (count == fields.size()) fields.emplace_back();
    fields[count++].clear();
  };
  const std::size_t plain = for_each_plain_field(
      row,
      [&](std::size_t, std::string_view text) {
        next_field();
        fields[count - 1].assign(text);
      },
      delimiter);
  // Even an empty row counts as one plain field, so 0 means a quote or line feed was found and
  // next_field has not yet run.
  if (plain > 0) {
    fields.resize(count);
    return {};
  }
  next_field();
  CsvState state = CsvState::field_start;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    // Bytes are judged by the state they arrive in: csv_step accepts text after a closing quote
    // and simply moves to unquoted, which would hide the error. For "a""b" the second quote adds
    // nothing, the third adds one quote, and the field is a"b.
    const CsvState before = state;
    if (csv_step(state, c, delimiter)) return "line feed outside quotes";  // the row ends before
    switch (before) {
      case CsvState::field_start:
      case CsvState::unquoted:
        if (c == delimiter)
          next_field();
        else if (c == '"' && before == CsvState::unquoted)
          return "field " + std::to_string(count) + ": a quote inside an unquoted field";
        else if (c != '"')
          fields[count - 1] += c;
        break;
      case CsvState::quoted:
        if (c != '"') fields[count - 1] += c;
        break;
      case CsvState::quote_in_quoted:
        if (c == '"')
          fields[count - 1] += '"';
        else if (c == delimiter)
          next_field();
        else
          return "field " + std::to_string(count) + ": text after a closing quote";
        break;
    }
  }
  // The error returns inside the loop skip this, so fields may then still hold strings of an
  // earlier row.
  fields.resize(count);
  if (state == CsvState::quoted)
    return "field " + std::to_string(count) + ": a quoted field is not closed";
  return {};
}

namespace {

char* write_quoted_csv_field(char* dest, std::string_view field) {
  *dest++ = '"';
  for (char c : field) {
    if (c == '"') *dest++ = '"';
    *dest++ = c;
  }
  *dest++ = '"';
  return dest;
}

}  // namespace

char* write_csv_field(char* dest, std::string_view field, char delimiter) {
  // Copied as it is checked, as most fields need no quotes (a call to memcpy
  // costs more than their few bytes); one that does is written again over
  // the copy.
  char* p = dest;
  for (char c : field) {
    // For a,b the copy stops at the comma and the quoted form starts over from dest, reading field
    // again, so the two must not overlap.
    if (c == delimiter || c == '"' || c == '\r' || c == '\n')
      return write_quoted_csv_field(dest, field);
    *p++ = c;
  }
  return p;
}

void append_csv_field(std::string& out, std::string_view field, char delimiter) {
  const std::size_t start = out.size();
  // Three bytes get room for 8; abc is then cut back to 3. field must not point into out, whose
  // storage this may move.
  out.resize(start + csv_field_room(field.size()));
  out.resize(
      static_cast<std::size_t>(write_csv_field(out.data() + start, field, delimiter) - out.data()));
}

}  // namespace kvpay::cli
