// The comparison report as one JSON document. Values of fields are strings
// as the text report shows them (a digit field as a decimal at its scale),
// since either side may hold bytes that are no number; the largest
// difference of a digit field is a number at the field's scale.
#include "common/decimal_text.h"
#include "common/json.h"
#include "compare/compare_render.h"
#include "kvpay/kvpay.h"
#include "output/output.h"

namespace kvpay::cli {
namespace {

// Writes the name unescaped, so it must hold no quote, backslash or control character; the names
// used here are literals. It writes no separator either: the caller adds the comma between
// members.
void key(std::string& out, const char* name) {
  out += '"';
  out += name;
  out += "\":";
}

void number(std::string& out, const char* name, std::uint64_t n) {
  key(out, name);
  out += std::to_string(n);
}

// An array of objects written one a line: open() before the members of
// each object, close() after the last (just "]" when none was opened).
class ObjectList {
 public:
  // The list writes straight into out, so its name has to be written with key() before it is
  // constructed, and it must not outlive that string.
  explicit ObjectList(std::string& out) : out_(out) { out_ += '['; }
  void open() {
    // The separator goes before an object, not after it, so no comma is left behind the last one.
    // The caller writes the members and the closing brace of each object itself.
    out_ += any_ ? ",\n    {" : "\n    {";
    any_ = true;
  }
  void close() { out_ += any_ ? "\n  ]" : "]"; }

 private:
  std::string& out_;
  bool any_ = false;
};

// Writes members without braces, for use inside an object that the caller has opened and goes on
// to fill. The id is null when neither row had one, which keeps that apart from an empty id.
void place(std::string& out, const RowPlace& p) {
  number(out, "row", p.row);
  out += ',';
  key(out, "id");
  if (p.has_id)
    append_json_string(out, shown_value(compared_columns().front(), p.id).text);
  else
    out += "null";
  out += ',';
  number(out, "claims_line", p.claims_line);
  out += ',';
  number(out, "other_line", p.other_line);
}

void pair_of_counts(std::string& out, const char* name, std::uint64_t claims, std::uint64_t other) {
  key(out, name);
  out += '{';
  number(out, "claims", claims);
  out += ',';
  number(out, "other", other);
  out += '}';
}

// What the options --key, --fields and --tolerance add, after the counts.
void settings_members(std::string& out, const CompareOutcome& o) {
  // Each block below ends with its own comma and line break, because render_json always writes the
  // member "known" next. With no option set nothing is written, and the document stays valid.
  if (o.keyed) {
    const KeyedPairing& k = *o.keyed;
    key(out, "key");
    append_json_string(out, k.key);
    out += ", ";
    number(out, "only_in_claims", k.only_in_claims);
    out += ", ";
    number(out, "only_in_other", k.only_in_other);
    out += ", ";
    pair_of_counts(out, "without_key", k.no_key_claims, k.no_key_other);
    out += ", ";
    pair_of_counts(out, "repeated_key", k.repeated_claims, k.repeated_other);
    out += ",\n  ";
  }
  // The settings may be null; both blocks that use them test for it.
  const CompareSettings* s = o.settings;
  if (s != nullptr && s->fields_chosen) {
    key(out, "fields_compared");
    out += '[';
    bool first = true;
    const auto& columns = compared_columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // The id column has no field and is left out of this list. Since columns are skipped, the
      // comma depends on first and not on i: with only columns 3 and 5 chosen, the first comma
      // comes before 5.
      if (columns[i].field == nullptr || !s->compared[i]) continue;
      if (!first) out += ',';
      first = false;
      append_json_string(out, columns[i].name);
    }
    out += "],\n  ";
  }
  if (s != nullptr && s->tolerance) {
    key(out, "tolerance");
    // Written without quotes, so the text of the tolerance has to be a valid JSON number as it
    // stands.
    out += s->tolerance->text;
    out += ", ";
    number(out, "within_tolerance", o.report.within_tolerance);
    out += ", ";
    key(out, "fields_within_tolerance");
    ObjectList list(out);
    const auto& columns = compared_columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const ColumnTally& t = o.report.columns[i];
      // This test also guards the use of field below: the id column has a null field, but
      // compare_row never counts it as within the tolerance, so its within_rows stays 0 and it is
      // skipped here.
      if (t.within_rows == 0) continue;
      list.open();
      key(out, "field");
      append_json_string(out, columns[i].name);
      out += ',';
      number(out, "rows", t.within_rows);
      out += ',';
      key(out, "largest_difference");
      out += scaled_text(t.within_largest, columns[i].field->decimals);
      out += '}';
    }
    list.close();
    out += ",\n  ";
  }
}

// Starts with the comma, unlike the other members, because it follows the last fixed member of the
// document and may be absent. The id is never null here, since only rows with a key get into these
// lists.
void unpaired(std::string& out, const char* name, const std::vector<UnpairedRow>& rows,
              const char* line_name) {
  out += ",\n  ";
  key(out, name);
  ObjectList list(out);
  for (const UnpairedRow& r : rows) {
    list.open();
    number(out, "row", r.row);
    out += ',';
    key(out, "id");
    append_json_string(out, shown_value(compared_columns().front(), r.id).text);
    out += ',';
    number(out, line_name, r.line);
    out += '}';
  }
  list.close();
}

}  // namespace

// Builds the document by appending in a fixed order, with each separator written by hand, so a
// member that is moved or added has to bring its comma along. The tallies of the report are
// vectors parallel to compared_columns() and known_reasons(), and an index into one is valid for
// the other.
std::string render_json(const CompareOutcome& o) {
  const CompareReport& r = o.report;
  const auto& columns = compared_columns();
  std::string out = "{\n  ";
  key(out, "claims");
  out += '{';
  key(out, "file");
  append_json_string(out, o.claims_name);
  out += ',';
  number(out, "rows", o.claims_rows);
  out += ',';
  key(out, "calc_version");
  append_json_string(out, kvpay_calc_version());
  out += "},\n  ";
  key(out, "other");
  out += '{';
  key(out, "file");
  append_json_string(out, o.other_name);
  out += ',';
  number(out, "rows", o.other_rows);
  out += "},\n  ";
  key(out, "row_counts_differ");
  out += o.claims_rows != o.other_rows ? "true" : "false";
  out += ",\n  ";
  number(out, "compared", r.compared);
  out += ", ";
  number(out, "identical", r.identical);
  out += ", ";
  number(out, "differing", r.differing);
  out += ", ";
  number(out, "known_differences", r.known);
  out += ", ";
  number(out, "not_compared", r.not_compared);
  out += ",\n  ";
  key(out, "unreadable");
  out += '{';
  number(out, "claims", r.claims_unreadable);
  out += ',';
  number(out, "other", r.other_unreadable);
  out += "},\n  ";
  settings_members(out, o);

  key(out, "known");
  ObjectList known_list(out);
  const auto& reasons = known_reasons();
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    // Reasons that no row had are left out, so the list can be empty.
    if (r.known_by_reason[i] == 0) continue;
    known_list.open();
    key(out, "code");
    append_json_string(out, reasons[i].code);
    out += ',';
    key(out, "reason");
    append_json_string(out, reasons[i].reason);
    out += ',';
    number(out, "rows", r.known_by_reason[i]);
    out += '}';
  }
  known_list.close();
  out += ",\n  ";

  key(out, "fields");
  ObjectList field_list(out);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnTally& t = r.columns[i];
    if (t.rows == 0) continue;
    field_list.open();
    key(out, "field");
    append_json_string(out, columns[i].name);
    out += ',';
    number(out, "rows", t.rows);
    const kvpay_field* f = columns[i].field;
    // The null test comes first because the id column has no field. Only digit fields get a
    // largest difference; other fields have just their row count.
    if (f != nullptr && is_digits(*f)) {
      out += ',';
      key(out, "largest_difference");
      // Null means that in no differing row both sides held digits, so nothing could be
      // subtracted. That is not the same as a difference of 0.
      out += t.measured ? scaled_text(t.largest, f->decimals) : "null";
    }
    out += '}';
  }
  field_list.close();
  out += ",\n  ";

  key(out, "rows");
  ObjectList row_list(out);
  // The list holds at most the number of rows asked for, while the counts above cover all of them;
  // its length is no count of the differing rows.
  for (const DifferingRow& row : r.shown) {
    row_list.open();
    place(out, row.place);
    out += ',';
    key(out, "differences");
    out += '[';
    for (std::size_t k = 0; k < row.fields.size(); ++k) {
      const FieldDifference& d = row.fields[k];
      if (k > 0) out += ',';
      out += '{';
      key(out, "field");
      // d.column is an index into compared_columns(), which gives both the name and the way to
      // show the bytes of the two sides.
      append_json_string(out, columns[d.column].name);
      out += ',';
      key(out, "other");
      append_json_string(out, shown_value(columns[d.column], d.other).text);
      out += ',';
      key(out, "this");
      append_json_string(out, shown_value(columns[d.column], d.mine).text);
      out += '}';
    }
    out += "]}";
  }
  row_list.close();
  out += ",\n  ";

  key(out, "known_rows");
  ObjectList known_row_list(out);
  for (const KnownRow& k : r.known_shown) {
    known_row_list.open();
    place(out, k.place);
    out += ',';
    key(out, "code");
    append_json_string(out, reasons[k.reason].code);
    out += ',';
    key(out, "reason");
    append_json_string(out, reasons[k.reason].reason);
    out += ',';
    key(out, "other_code");
    append_json_string(out, k.other_code);
    out += '}';
  }
  known_row_list.close();
  // These lists exist only when rows were paired by key. Each writes its own leading comma, so
  // nothing is left over without them.
  if (o.keyed) {
    unpaired(out, "only_in_claims_rows", o.keyed->claims_only_shown, "claims_line");
    unpaired(out, "only_in_other_rows", o.keyed->other_only_shown, "other_line");
  }
  out += "\n}\n";
  return out;
}

}  // namespace kvpay::cli
