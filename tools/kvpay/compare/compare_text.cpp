// The comparison report as text: the counts, the known differences, the
// fields that differ with their largest difference, then the first
// differing rows with both values of each differing field.
#include <algorithm>

#include "common/scaled_decimal.h"
#include "compare/compare_render.h"
#include "compare/report_text.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

// The id is shown as a value of the first compared column, so compared_columns() must keep the id
// column in front. Rows paired by position may have no id; the part is then left out.
std::string place_line(const RowPlace& p, const CompareOutcome& o) {
  std::string line = "  row " + std::to_string(p.row);
  if (p.has_id) line += ", id " + shown_value(compared_columns().front(), p.id).text;
  return line + " (" + o.claims_name + ":" + std::to_string(p.claims_line) + ", " + o.other_name +
         ":" + std::to_string(p.other_line) + ")\n";
}

// Settings given on the command line, under the two file lines.
std::string settings_lines(const CompareOutcome& o) {
  std::string out;
  if (o.keyed) out += "Paired  by " + o.keyed->key + "\n";
  return out + chosen_settings_lines(o.settings);
}

// The counts of rows that pairing by key left without a partner.
std::string unpaired_counts(const KeyedPairing& k) {
  std::string out;
  out += count_line("Rows only in claims", k.only_in_claims);
  out += count_line("Rows only in other", k.only_in_other);
  // In pairing by key these rows are already part of "Rows not compared", so they appear here as a
  // note and not as a further count.
  if (k.no_key_claims + k.no_key_other > 0)
    out += "  (without " + k.key + ": " + std::to_string(k.no_key_claims) + " in claims, " +
           std::to_string(k.no_key_other) + " in other, not compared)\n";
  // The two sides differ: a repeated row of the other file is dropped and counted as not compared,
  // while a repeated claims row is still matched with the one row kept for its key.
  if (k.repeated_claims + k.repeated_other > 0)
    out += "  (" + k.key + " repeated: " + std::to_string(k.repeated_claims) + " in claims, " +
           std::to_string(k.repeated_other) + " in other)\n";
  return out;
}

}  // namespace

// Builds the report from top to bottom in one string and prints nothing itself. Tables and lists
// without rows are left out together with their headings.
std::string render_text(const CompareOutcome& o) {
  const CompareReport& r = o.report;
  // The position in this list is the column number used throughout: r.columns[i] and
  // FieldDifference::column both index it, so the orders must agree.
  const auto& columns = compared_columns();
  std::string out;
  out += "Claims  " + o.claims_name + ": " + std::to_string(o.claims_rows) +
         " rows, priced here (calculation version " + kvpay_calc_version() + ")\n";
  out += "Other   " + o.other_name + ": " + std::to_string(o.other_rows) + " rows\n";
  out += settings_lines(o);
  // With 100 claims rows and 103 others, first is 101 and last 103, both rows of the other file;
  // with 100 and 101 they are equal and the singular wording is used. Pairing by key is left out
  // because there unequal counts don't tell which rows lack a partner.
  if (!o.keyed && o.claims_rows != o.other_rows) {
    // Rows are paired in order; the longer file's last rows have no partner.
    const std::uint64_t first = std::min(o.claims_rows, o.other_rows) + 1;
    const std::uint64_t last = std::max(o.claims_rows, o.other_rows);
    const std::string& longer = o.claims_rows > o.other_rows ? o.claims_name : o.other_name;
    out += first == last ? "Row counts differ: row " + std::to_string(first) + " of " + longer +
                               " has no counterpart and was not compared\n"
                         : "Row counts differ: rows " + std::to_string(first) + " to " +
                               std::to_string(last) + " of " + longer +
                               " have no counterpart and were not compared\n";
  }
  out += "\n";
  out += count_line("Rows compared", r.compared);
  out += count_line("  identical", r.identical);
  out += count_line("  differing", r.differing);
  if (o.settings != nullptr && o.settings->tolerance)
    out += count_line("  within tolerance", r.within_tolerance);
  out += count_line("  known differences", r.known);
  out += count_line("Rows not compared", r.not_compared);
  // The two counts need not add up to the line above: a pair by position with both rows unreadable
  // is one row not compared but counts once for each file.
  if (r.not_compared > 0)
    out += "  (could not be read: " + std::to_string(r.claims_unreadable) + " in " + o.claims_name +
           ", " + std::to_string(r.other_unreadable) + " in " + o.other_name + ")\n";
  if (o.keyed) out += unpaired_counts(*o.keyed);

  if (r.known > 0) {
    out += "\nKnown differences: this routine rejects the claim, the other priced it\n";
    out += "  code  " + pad("reason", 22) + pad_left("rows", 10) + "\n";
    const auto& reasons = known_reasons();
    // known_by_reason runs parallel to known_reasons(), so a reason added to one needs its place
    // in the other.
    for (std::size_t i = 0; i < reasons.size(); ++i) {
      if (r.known_by_reason[i] == 0) continue;
      // The quotes and spaces take 6 characters, so a code of two characters lines up with the 8
      // of the heading "  code  ".
      out += "  \"" + std::string(reasons[i].code) + "\"  " + pad(reasons[i].reason, 22) +
             pad_left(std::to_string(r.known_by_reason[i]), 10) + "\n";
    }
  }

  const std::size_t name_width = field_name_width();
  bool any_field = false;
  // Looks at the tallies first, so that the heading is written only when some column has a
  // differing row.
  for (const ColumnTally& t : r.columns) any_field = any_field || t.rows > 0;
  if (any_field) {
    out += "\nFields that differ\n";
    out += "  " + pad("field", name_width) + pad_left("rows", 10) + "  largest difference\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const ColumnTally& t = r.columns[i];
      if (t.rows == 0) continue;
      std::string line = "  " + pad(std::string(columns[i].name), name_width) +
                         pad_left(std::to_string(t.rows), 10);
      const kvpay_field* f = columns[i].field;
      // A column without a field, or whose field is not digits, gets its row count but no
      // difference. For a digits field, t.measured tells whether there is a largest difference to
      // show.
      if (f != nullptr && is_digits(*f))
        line += "  " +
                (t.measured ? scaled_text(t.largest, f->decimals) : std::string("(not numbers)"));
      out += line + "\n";
    }
  }
  if (o.settings != nullptr && o.settings->tolerance)
    out += within_table(o, name_width, "Differences", "largest difference");

  if (!r.shown.empty()) {
    out += "\nFirst differing rows " + of_total(r.shown.size(), r.differing) + "\n";
    for (const DifferingRow& row : r.shown) {
      out += place_line(row.place, o);
      std::vector<std::string> others;
      // 5 is the length of the heading "other", the least width of that column. If the longest
      // value has 8 characters, the column is padded to 10, and each row's table gets its own
      // width.
      std::size_t other_width = 5;
      // A first pass formats the other file's values to find the width; others[k] belongs to
      // row.fields[k] in the loop below, so both must keep the same order.
      for (const FieldDifference& d : row.fields) {
        others.push_back(shown_text(columns[d.column], d.other));
        other_width = std::max(other_width, others.back().size());
      }
      out += "    " + pad("field", name_width) + pad("other", other_width + 2) + "this\n";
      for (std::size_t k = 0; k < row.fields.size(); ++k) {
        const FieldDifference& d = row.fields[k];
        out += "    " + pad(std::string(columns[d.column].name), name_width) +
               pad(others[k], other_width + 2) + shown_text(columns[d.column], d.mine) + "\n";
      }
    }
  }

  if (!r.known_shown.empty()) {
    out += "\nFirst known differences " + of_total(r.known_shown.size(), r.known) + "\n";
    for (const KnownRow& k : r.known_shown) {
      // k.reason is a position in known_reasons(), the same numbering as in the table of counts
      // above.
      const KnownReason& reason = known_reasons()[k.reason];
      out += place_line(k.place, o);
      out += "    this \"" + std::string(reason.code) + "\" (" + reason.reason + "), other \"" +
             k.other_code + "\"\n";
    }
  }
  if (o.keyed) {
    const KeyedPairing& k = *o.keyed;
    // The list of rows is cut at the number to show while the count covers them all, so both are
    // handed on.
    out += unpaired_rows("Rows only in " + o.claims_name, k.claims_only_shown, k.only_in_claims,
                         o.claims_name, k.key);
    out += unpaired_rows("Rows only in " + o.other_name, k.other_only_shown, k.only_in_other,
                         o.other_name, k.key);
  }
  return out;
}

}  // namespace kvpay::cli
