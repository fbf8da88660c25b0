// The diff report as one JSON document. Values of fields are strings as the
// text report shows them (either side may hold bytes that are no number);
// differences are numbers at the field's scale, exact.
#include "common/decimal_text.h"
#include "common/json.h"
#include "compare/report_json.h"
#include "diff/diff_render.h"

namespace kvpay::cli {
namespace {

// Ends with a comma and a line break, so another member has to follow it in the document.
void file_member(std::string& out, const char* name, const std::string& file, std::uint64_t rows) {
  json_key(out, name);
  out += '{';
  json_key(out, "file");
  append_json_string(out, file);
  out += ',';
  json_number(out, "rows", rows);
  out += "},\n  ";
}

// Writes the text without quotes, which makes a difference a JSON number; a missing one becomes
// null. Text that is not already valid JSON must not come through here.
void string_or_null(std::string& out, const std::optional<std::string>& text) {
  out += text ? *text : "null";
}

// Writes one object per return code with its counts in the two runs: n[0] is OLD's and n[1] is
// NEW's. The code is shown through the second compared column, so its position in
// compared_columns() matters. The closing comma relies on changed_list() following.
void code_list(std::string& out, const CompareOutcome& o) {
  json_key(out, "return_codes");
  ObjectList list(out);
  for (const auto& [code, n] : o.report.return_codes) {
    list.open();
    json_key(out, "code");
    append_json_string(out, shown_value(compared_columns()[1], code).text);
    out += ',';
    json_number(out, "old", n[0]);
    out += ',';
    json_number(out, "new", n[1]);
    out += '}';
  }
  list.close();
  out += ",\n  ";
}

// Lists the rows kept in report.shown, which can be fewer than the "changed" count says. No comma
// follows the list, because it may be the last member.
void changed_list(std::string& out, const CompareOutcome& o) {
  json_key(out, "rows");
  ObjectList list(out);
  for (const DifferingRow& row : o.report.shown) {
    list.open();
    json_number(out, "row", row.place.row);
    out += ',';
    id_member(out, row.place.has_id, row.place.id);
    out += ',';
    // The shared names are mapped to the runs here: other_line belongs to OLD, claims_line to NEW.
    json_number(out, "old_line", row.place.other_line);
    out += ',';
    json_number(out, "new_line", row.place.claims_line);
    out += ',';
    json_key(out, "changes");
    out += '[';
    for (std::size_t k = 0; k < row.fields.size(); ++k) {
      const FieldDifference& d = row.fields[k];
      if (k > 0) out += ',';
      out += '{';
      field_difference_members(out, d, "old", "new");
      out += ',';
      json_key(out, "change");
      // Null when either value is no number or the field does not hold digits; the old and new
      // values are still there to read.
      string_or_null(out, difference_text(d));
      out += '}';
    }
    out += "]}";
  }
  list.close();
}

}  // namespace

std::string render_diff_json(const CompareOutcome& o) {
  const CompareReport& r = o.report;
  std::string out = "{\n  ";
  file_member(out, "old", o.other_name, o.other_rows);
  file_member(out, "new", o.claims_name, o.claims_rows);
  json_key(out, "key");
  // The key is null when rows were paired by position, which tells a consumer not to expect the
  // members written for keyed runs alone: without_key, repeated_key, added_rows and removed_rows.
  if (o.keyed)
    append_json_string(out, o.keyed->key);
  else
    out += "null";
  out += ",\n  ";
  json_number(out, "paired", r.compared);
  out += ", ";
  json_number(out, "unchanged", r.identical);
  out += ", ";
  json_number(out, "changed", r.differing);
  out += ", ";
  json_number(out, "not_compared", r.not_compared);
  out += ", ";
  json_number(out, "added", rows_added(o));
  out += ", ";
  json_number(out, "removed", rows_removed(o));
  out += ",\n  ";
  json_pair(out, "unreadable", "old", r.other_unreadable, "new", r.claims_unreadable);
  out += ",\n  ";
  if (o.keyed) {
    const KeyedPairing& k = *o.keyed;
    json_pair(out, "without_key", "old", k.no_key_other, "new", k.no_key_claims);
    out += ", ";
    json_pair(out, "repeated_key", "old", k.repeated_other, "new", k.repeated_claims);
    out += ",\n  ";
  }
  chosen_settings_members(out, o, "largest_change");
  field_tallies(out, o.report, "largest_change", "net_change");
  out += ",\n  ";
  code_list(out, o);
  changed_list(out, o);
  // By position there are no such lists, only the "added" and "removed" counts above.
  if (o.keyed) {
    unpaired_rows(out, "added_rows", o.keyed->claims_only_shown, "new_line");
    unpaired_rows(out, "removed_rows", o.keyed->other_only_shown, "old_line");
  }
  out += "\n}\n";
  return out;
}

}  // namespace kvpay::cli
