// The comparison report as one JSON document. Values of fields are strings
// as the text report shows them (a digit field as a decimal at its scale),
// since either side may hold bytes that are no number; the largest
// difference of a digit field is a number at the field's scale.
#include "common/decimal_text.h"
#include "common/json.h"
#include "compare/compare_render.h"
#include "compare/report_json.h"
#include "kvpay/kvpay.h"
#include "output/output.h"

namespace kvpay::cli {
namespace {

// Writes bare members without braces, so the caller must already have opened the object and must
// add the comma before its own next member.
void place(std::string& out, const RowPlace& p) {
  json_number(out, "row", p.row);
  out += ',';
  id_member(out, p.has_id, p.id);
  out += ',';
  json_number(out, "claims_line", p.claims_line);
  out += ',';
  json_number(out, "other_line", p.other_line);
}

// What the options --key, --fields and --tolerance add, after the counts.
void settings_members(std::string& out, const CompareOutcome& o) {
  // This block ends with a separator because further members follow it in the document.
  // render_json adds none between settings_members and "known", so whatever is written last here
  // has to leave one behind.
  if (o.keyed) {
    const KeyedPairing& k = *o.keyed;
    json_key(out, "key");
    append_json_string(out, k.key);
    out += ", ";
    json_number(out, "only_in_claims", k.only_in_claims);
    out += ", ";
    json_number(out, "only_in_other", k.only_in_other);
    out += ", ";
    json_pair(out, "without_key", "claims", k.no_key_claims, "other", k.no_key_other);
    out += ", ";
    json_pair(out, "repeated_key", "claims", k.repeated_claims, "other", k.repeated_other);
    out += ",\n  ";
  }
  chosen_settings_members(out, o, "largest_difference");
}

}  // namespace

// Builds the text strictly in order, with each separator appended by hand beside its member.
// Moving or removing a member means moving its comma as well, or the result stops being valid
// JSON.
std::string render_json(const CompareOutcome& o) {
  const CompareReport& r = o.report;
  std::string out = "{\n  ";
  json_key(out, "claims");
  out += '{';
  json_key(out, "file");
  append_json_string(out, o.claims_name);
  out += ',';
  json_number(out, "rows", o.claims_rows);
  out += ',';
  json_key(out, "calc_version");
  append_json_string(out, kvpay_calc_version());
  out += "},\n  ";
  json_key(out, "other");
  out += '{';
  json_key(out, "file");
  append_json_string(out, o.other_name);
  out += ',';
  json_number(out, "rows", o.other_rows);
  out += "},\n  ";
  json_key(out, "row_counts_differ");
  out += o.claims_rows != o.other_rows ? "true" : "false";
  out += ",\n  ";
  // A compared pair lands in exactly one of identical, differing, known or within tolerance, and
  // pairs that were not compared lie outside that total. With 10 compared, 6 identical, 1
  // differing and 1 known, the remaining 2 differed only within the tolerance.
  json_number(out, "compared", r.compared);
  out += ", ";
  json_number(out, "identical", r.identical);
  out += ", ";
  json_number(out, "differing", r.differing);
  out += ", ";
  json_number(out, "known_differences", r.known);
  out += ", ";
  json_number(out, "not_compared", r.not_compared);
  out += ",\n  ";
  json_key(out, "unreadable");
  out += '{';
  json_number(out, "claims", r.claims_unreadable);
  out += ',';
  json_number(out, "other", r.other_unreadable);
  out += "},\n  ";
  settings_members(out, o);

  json_key(out, "known");
  ObjectList known_list(out);
  const auto& reasons = known_reasons();
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    // known_by_reason has one slot per entry of known_reasons(), so one index serves both. Reasons
    // that no row had are left out, which can leave the list empty.
    if (r.known_by_reason[i] == 0) continue;
    known_list.open();
    json_key(out, "code");
    append_json_string(out, reasons[i].code);
    out += ',';
    json_key(out, "reason");
    append_json_string(out, reasons[i].reason);
    out += ',';
    json_number(out, "rows", r.known_by_reason[i]);
    out += '}';
  }
  known_list.close();
  out += ",\n  ";

  field_tallies(out, r, "largest_difference", nullptr);
  out += ",\n  ";

  json_key(out, "rows");
  ObjectList row_list(out);
  // shown stops growing at the row limit, so this list can be shorter than the differing count
  // above.
  for (const DifferingRow& row : r.shown) {
    row_list.open();
    place(out, row.place);
    out += ',';
    json_key(out, "differences");
    out += '[';
    for (std::size_t k = 0; k < row.fields.size(); ++k) {
      const FieldDifference& d = row.fields[k];
      if (k > 0) out += ',';
      out += '{';
      field_difference_members(out, d, "other", "this");
      out += '}';
    }
    out += "]}";
  }
  row_list.close();
  out += ",\n  ";

  json_key(out, "known_rows");
  ObjectList known_row_list(out);
  for (const KnownRow& k : r.known_shown) {
    known_row_list.open();
    place(out, k.place);
    out += ',';
    json_key(out, "code");
    // k.reason is an index into known_reasons(), stored by compare_calls only after a match, so it
    // needs no range check here.
    append_json_string(out, reasons[k.reason].code);
    out += ',';
    json_key(out, "reason");
    append_json_string(out, reasons[k.reason].reason);
    out += ',';
    json_key(out, "other_code");
    append_json_string(out, k.other_code);
    out += '}';
  }
  known_row_list.close();
  // These lists exist only for a keyed run. Nothing is appended after the known rows otherwise, so
  // each list has to bring its own leading separator.
  if (o.keyed) {
    unpaired_rows(out, "only_in_claims_rows", o.keyed->claims_only_shown, "claims_line");
    unpaired_rows(out, "only_in_other_rows", o.keyed->other_only_shown, "other_line");
  }
  out += "\n}\n";
  return out;
}

}  // namespace kvpay::cli
