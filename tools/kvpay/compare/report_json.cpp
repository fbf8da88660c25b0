/*
 * Builds report fragments by appending to a string the caller owns, so the order of calls is the
 * order of the members. No function writes the braces of the enclosing object. The separators are
 * split: the settings members end with their own comma, the unpaired rows begin with one, and
 * between the other pieces the caller supplies it. Columns are matched by index across
 * compared_columns(), the settings and the report's tallies, so these must keep the same order.
 */
#include "compare/report_json.h"

#include "common/json.h"
#include "common/scaled_decimal.h"

namespace kvpay::cli {

// The name goes in unescaped, so it must hold no quote, backslash or control character. Values
// taken from rows or columns go through append_json_string instead.
void json_key(std::string& out, const char* name) {
  out += '"';
  out += name;
  out += "\":";
}

void json_number(std::string& out, const char* name, std::uint64_t n) {
  json_key(out, name);
  out += std::to_string(n);
}

void json_pair(std::string& out, const char* name, const char* first_name, std::uint64_t first,
               const char* second_name, std::uint64_t second) {
  json_key(out, name);
  out += '{';
  json_number(out, first_name, first);
  out += ',';
  json_number(out, second_name, second);
  out += '}';
}

void chosen_settings_members(std::string& out, const CompareOutcome& o, const char* largest) {
  const CompareSettings* s = o.settings;
  if (s != nullptr && s->fields_chosen) {
    json_key(out, "fields_compared");
    out += '[';
    bool first = true;
    const auto& columns = compared_columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // A column with no field behind it is left out even when it is marked as compared.
      if (columns[i].field == nullptr || !s->compared[i]) continue;
      if (!first) out += ',';
      first = false;
      append_json_string(out, columns[i].name);
    }
    out += "],\n  ";
  }
  if (s != nullptr && s->tolerance) {
    json_key(out, "tolerance");
    // Written without quotes, so the text must already read as a JSON number.
    out += s->tolerance->text;
    out += ", ";
    json_number(out, "within_tolerance", o.report.within_tolerance);
    out += ", ";
    json_key(out, "fields_within_tolerance");
    // The constructor writes the '[', so the list must be created right after its key.
    ObjectList list(out);
    const auto& columns = compared_columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const ColumnTally& t = o.report.columns[i];
      // This also guards the use of field->decimals below: a column with rows within the tolerance
      // must have a field.
      if (t.within_rows == 0) continue;
      list.open();
      json_key(out, "field");
      append_json_string(out, columns[i].name);
      out += ',';
      json_number(out, "rows", t.within_rows);
      out += ',';
      json_key(out, largest);
      out += scaled_text(t.within_largest, columns[i].field->decimals);
      out += '}';
    }
    list.close();
    out += ",\n  ";
  }
}

void field_tallies(std::string& out, const CompareReport& r, const char* largest, const char* net) {
  const auto& columns = compared_columns();
  json_key(out, "fields");
  ObjectList list(out);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnTally& t = r.columns[i];
    if (t.rows == 0) continue;
    list.open();
    json_key(out, "field");
    append_json_string(out, columns[i].name);
    out += ',';
    json_number(out, "rows", t.rows);
    const kvpay_field* f = columns[i].field;
    if (f != nullptr && is_digits(*f)) {
      out += ',';
      json_key(out, largest);
      // Rows can differ without a difference having been measured; null then keeps that apart from
      // a measured zero. With 2 such rows and no net, the object ends "rows":2 and then the
      // largest member as null.
      out += t.measured ? scaled_text(t.largest, f->decimals) : "null";
      if (net != nullptr) {
        out += ',';
        json_key(out, net);
        out += t.measured ? scaled_text(t.net, f->decimals) : "null";
      }
    }
    out += '}';
  }
  list.close();
}

void field_difference_members(std::string& out, const FieldDifference& d, const char* other_name,
                              const char* this_name) {
  // d.column is used unchecked, so it must be an index into compared_columns().
  const ComparedColumn& column = compared_columns()[d.column];
  json_key(out, "field");
  append_json_string(out, column.name);
  out += ',';
  json_key(out, other_name);
  // Numbers are quoted as well, which keeps their digits exactly as shown.
  append_json_string(out, shown_value(column, d.other).text);
  out += ',';
  json_key(out, this_name);
  append_json_string(out, shown_value(column, d.mine).text);
}

// The id is not looked at when has_id is false. The first compared column decides how it is shown,
// so that column must stay the id.
void id_member(std::string& out, bool has_id, const std::string& id) {
  json_key(out, "id");
  if (has_id)
    append_json_string(out, shown_value(compared_columns().front(), id).text);
  else
    out += "null";
}

// Empty rows still produce the member, as [], unlike the text report's function of the same name,
// which then returns nothing.
void unpaired_rows(std::string& out, const char* name, const std::vector<UnpairedRow>& rows,
                   const char* line_name) {
  out += ",\n  ";
  json_key(out, name);
  ObjectList list(out);
  for (const UnpairedRow& r : rows) {
    list.open();
    json_number(out, "row", r.row);
    out += ',';
    id_member(out, true, r.id);
    out += ',';
    json_number(out, line_name, r.line);
    out += '}';
  }
  list.close();
}

}  // namespace kvpay::cli
