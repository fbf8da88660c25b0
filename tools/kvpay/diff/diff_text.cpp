// The diff report as text: the counts, the fields that changed with their
// largest and net difference, the return codes of both runs, then the first
// changed, added and removed rows.
#include <algorithm>

#include "common/scaled_decimal.h"
#include "compare/report_text.h"
#include "diff/diff_render.h"

namespace kvpay::cli {

// By position, 10 rows in OLD and 12 in NEW give 2 added. The comparison comes before the
// subtraction because the counts are unsigned: 10 - 12 would wrap to a huge number instead of
// giving 0.
std::uint64_t rows_added(const CompareOutcome& o) {
  if (o.keyed) return o.keyed->only_in_claims;
  return o.claims_rows > o.other_rows ? o.claims_rows - o.other_rows : 0;
}

// The mirror of rows_added(). By position at most one of the two is above zero; by key both can
// be, as each side may hold ids the other lacks.
std::uint64_t rows_removed(const CompareOutcome& o) {
  if (o.keyed) return o.keyed->only_in_other;
  return o.other_rows > o.claims_rows ? o.other_rows - o.claims_rows : 0;
}

// Works on whole numbers at the field's scale, so no rounding creeps in: with 2 decimals, digits
// 1050 in OLD and 1200 in NEW give 150, which scaled_text() writes with the field's decimals.
// Columns without a layout field, and fields that do not hold digits, have no difference.
std::optional<std::string> difference_text(const FieldDifference& d) {
  const kvpay_field* f = compared_columns()[d.column].field;
  if (f == nullptr || !is_digits(*f)) return std::nullopt;
  // Only a pointer is passed and the field tells how much to read, so d.other and d.mine must hold
  // the field's full width.
  const auto old_value = digit_value(*f, d.other.data());
  const auto new_value = digit_value(*f, d.mine.data());
  if (!old_value || !new_value) return std::nullopt;
  return scaled_text(*new_value - *old_value, f->decimals);
}

namespace {

// Names OLD's place before NEW's, as in "  row 7 (old.csv:8, new.csv:8)"; the id is added only
// when the row has one.
std::string place_line(const RowPlace& p, const CompareOutcome& o) {
  std::string line = "  row " + std::to_string(p.row);
  if (p.has_id) line += ", id " + shown_value(compared_columns().front(), p.id).text;
  return line + " (" + o.other_name + ":" + std::to_string(p.other_line) + ", " + o.claims_name +
         ":" + std::to_string(p.claims_line) + ")\n";
}

std::string settings_lines(const CompareOutcome& o) {
  std::string out =
      o.keyed ? "Paired  by " + o.keyed->key + "\n" : std::string("Paired  by position\n");
  return out + chosen_settings_lines(o.settings);
}

// The three counts after "Rows paired" are indented as parts of it. Lines in brackets explain a
// count and are left out when they have nothing to tell, so a plain run stays short.
std::string counts(const CompareOutcome& o) {
  const CompareReport& r = o.report;
  std::string out;
  out += count_line("Rows paired", r.compared);
  out += count_line("  unchanged", r.identical);
  out += count_line("  changed", r.differing);
  if (o.settings->tolerance) out += count_line("  within tolerance", r.within_tolerance);
  out += count_line("Rows not compared", r.not_compared);
  if (r.claims_unreadable + r.other_unreadable > 0)
    out += "  (could not be read: " + std::to_string(r.other_unreadable) + " in " + o.other_name +
           ", " + std::to_string(r.claims_unreadable) + " in " + o.claims_name + ")\n";
  out += count_line("Rows added", rows_added(o));
  out += count_line("Rows removed", rows_removed(o));
  if (o.keyed) {
    const KeyedPairing& k = *o.keyed;
    if (k.no_key_claims + k.no_key_other > 0)
      out += "  (without " + k.key + ": " + std::to_string(k.no_key_other) + " in old, " +
             std::to_string(k.no_key_claims) + " in new, not compared)\n";
    if (k.repeated_claims + k.repeated_other > 0)
      out += "  (" + k.key + " repeated: " + std::to_string(k.repeated_other) + " in old, " +
             std::to_string(k.repeated_claims) + " in new)\n";
  } else if (o.claims_rows != o.other_rows) {
    // Rows count from 1, so the surplus starts one past the shorter file: with 10 and 12 rows it
    // is rows 11 to 12 of the longer one.
    const std::uint64_t first = std::min(o.claims_rows, o.other_rows) + 1;
    const std::uint64_t last = std::max(o.claims_rows, o.other_rows);
    const std::string& longer = o.claims_rows > o.other_rows ? o.claims_name : o.other_name;
    out += "  (paired by position: rows " + std::to_string(first) + " to " + std::to_string(last) +
           " of " + longer + ")\n";
  }
  return out;
}

// Columns without a changed row are skipped. The heading is put in front at the end, so when no
// field changed the result is empty rather than a heading over nothing.
std::string field_table(const CompareOutcome& o, std::size_t name_width) {
  const auto& columns = compared_columns();
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnTally& t = o.report.columns[i];
    if (t.rows == 0) continue;
    std::string line =
        "  " + pad(std::string(columns[i].name), name_width) + pad_left(std::to_string(t.rows), 10);
    const kvpay_field* f = columns[i].field;
    // Fields that do not hold digits show their row count alone. A digit field with nothing
    // measured says "(not numbers)", so that a zero is not mistaken for a real largest or net
    // change.
    if (f != nullptr && is_digits(*f))
      line += t.measured ? "  " + pad_left(scaled_text(t.largest, f->decimals), 18) + "  " +
                               pad_left(scaled_text(t.net, f->decimals), 18)
                         : std::string("  (not numbers)");
    out += line + "\n";
  }
  if (out.empty()) return out;
  return "\nFields that changed\n  " + pad("field", name_width) + pad_left("rows", 10) + "  " +
         pad_left("largest change", 18) + "  " + pad_left("net (new - old)", 18) + "\n" + out;
}

std::string code_table(const CompareOutcome& o) {
  if (o.report.return_codes.empty()) return {};
  std::string out = "\nReturn codes of the rows paired\n  code  " + pad_left("old", 10) +
                    pad_left("new", 10) + pad_left("change", 10) + "\n";
  for (const auto& [code, n] : o.report.return_codes) {
    // Made signed before subtracting, since a code can become rarer: 5 old and 3 new give -2.
    // std::to_string writes the minus itself but no plus, hence the "+" added by hand for a rise;
    // no change stays a bare 0.
    const long long change = static_cast<long long>(n[1]) - static_cast<long long>(n[0]);
    std::string change_text = change > 0 ? "+" : "";
    change_text += std::to_string(change);
    out += "  ";
    out += pad(shown_text(compared_columns()[1], code), 6);
    out += pad_left(std::to_string(n[0]), 10);
    out += pad_left(std::to_string(n[1]), 10);
    out += pad_left(change_text, 10);
    out += '\n';
  }
  return out;
}

// Each row gets a small table of its own. The values are turned into text first to find the widest
// of each side, then printed from the same strings.
std::string changed_rows(const CompareOutcome& o, std::size_t name_width) {
  const CompareReport& r = o.report;
  if (r.shown.empty()) return {};
  const auto& columns = compared_columns();
  std::string out = "\nFirst changed rows " + of_total(r.shown.size(), r.differing) + "\n";
  for (const DifferingRow& row : r.shown) {
    out += place_line(row.place, o);
    std::vector<std::string> olds, news;
    // 3 is the length of the headings "old" and "new", so a column is never narrower than its
    // heading. Two more are added when padding: a longest value of 7 characters gives a column of
    // 9.
    std::size_t old_width = 3, new_width = 3;
    for (const FieldDifference& d : row.fields) {
      olds.push_back(shown_text(columns[d.column], d.other));
      news.push_back(shown_text(columns[d.column], d.mine));
      old_width = std::max(old_width, olds.back().size());
      new_width = std::max(new_width, news.back().size());
    }
    out += "    " + pad("field", name_width) + pad("old", old_width + 2) +
           pad("new", new_width + 2) + "change\n";
    for (std::size_t k = 0; k < row.fields.size(); ++k) {
      const FieldDifference& d = row.fields[k];
      // Without a difference the last cell is empty, and the padding before it is trimmed off the
      // line's end.
      const std::optional<std::string> change = difference_text(d);
      std::string line = "    " + pad(std::string(columns[d.column].name), name_width) +
                         pad(olds[k], old_width + 2) + pad(news[k], new_width + 2) +
                         change.value_or("");
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
  }
  return out;
}

}  // namespace

std::string render_diff_text(const CompareOutcome& o) {
  std::string out;
  out += "Old     " + o.other_name + ": " + std::to_string(o.other_rows) + " rows\n";
  out += "New     " + o.claims_name + ": " + std::to_string(o.claims_rows) + " rows\n";
  out += settings_lines(o);
  out += '\n';
  out += counts(o);
  // Worked out once and shared by the tables of fields, so their columns line up.
  const std::size_t name_width = field_name_width();
  out += field_table(o, name_width);
  if (o.settings->tolerance) out += within_table(o, name_width, "Changes", "largest change");
  out += code_table(o);
  out += changed_rows(o, name_width);
  // Rows without a partner are listed only when paired by key; by position counts() has already
  // named their range.
  if (o.keyed) {
    const KeyedPairing& k = *o.keyed;
    out += unpaired_rows("First added rows", k.claims_only_shown, k.only_in_claims, o.claims_name,
                         k.key);
    out += unpaired_rows("First removed rows", k.other_only_shown, k.only_in_other, o.other_name,
                         k.key);
  }
  return out;
}

}  // namespace kvpay::cli
