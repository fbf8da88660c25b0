/*
 * Builds the pieces of the text reports as returned strings, which the caller joins in the order
 * it wants. Optional sections come back empty when they have nothing to show, and they carry their
 * own line breaks, so they can be appended without a test. Table columns line up because headings
 * and rows are padded to the same widths.
 */
#include "compare/report_text.h"

#include <algorithm>

#include "common/scaled_decimal.h"

namespace kvpay::cli {

// Width is counted in bytes, and a longer text is kept whole, pushing what follows to the right.
std::string pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string pad_left(const std::string& s, std::size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// For "Rows" and 42 this gives the label, 16 spaces to fill 20, then 8 spaces and the number. A
// label of 20 bytes with a number of 10 digits leaves no gap.
std::string count_line(const std::string& label, std::uint64_t n) {
  return pad(label, 20) + pad_left(std::to_string(n), 10) + "\n";
}

std::string of_total(std::size_t shown, std::uint64_t total) {
  std::string text = "(";
  text += std::to_string(shown);
  text += " of ";
  text += std::to_string(total);
  text += ")";
  return text;
}

// Quotes inside the value are not escaped; this is for reading, not parsing.
std::string shown_text(const ComparedColumn& column, const std::string& bytes) {
  ShownValue v = shown_value(column, bytes);
  return v.number ? v.text : "\"" + v.text + "\"";
}

// If the longest name has 12 bytes the width is 14, so even that name keeps two spaces after it.
std::size_t field_name_width() {
  std::size_t width = 0;
  for (const ComparedColumn& c : compared_columns()) width = std::max(width, c.name.size());
  return width + 2;
}

std::string unpaired_rows(const std::string& title, const std::vector<UnpairedRow>& rows,
                          std::uint64_t total, const std::string& file, const std::string& key) {
  // Decided by the rows listed, not by total: with none listed the heading is dropped even if
  // total is above zero.
  if (rows.empty()) return {};
  std::string out = "\n" + title + " " + of_total(rows.size(), total) + "\n";
  for (const UnpairedRow& r : rows)
    out += "  row " + std::to_string(r.row) + ", " + key + " " +
           shown_value(compared_columns().front(), r.id).text + " (" + file + ":" +
           std::to_string(r.line) + ")\n";
  return out;
}

std::string chosen_settings_lines(const CompareSettings* s) {
  std::string out;
  if (s != nullptr && s->fields_chosen) {
    std::string names;
    const auto& columns = compared_columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].field == nullptr || !s->compared[i]) continue;
      // An empty names string marks the first entry, so no separator leads the list.
      names += names.empty() ? "" : ", ";
      names += columns[i].name;
    }
    out += "Fields  " + names + "\n";
  }
  if (s != nullptr && s->tolerance) out += "Within  " + s->tolerance->text + " counted apart\n";
  return out;
}

// Per field, the rows in which it differs by no more than the tolerance.
std::string within_table(const CompareOutcome& o, std::size_t name_width, const std::string& what,
                         const std::string& largest) {
  const auto& columns = compared_columns();
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnTally& t = o.report.columns[i];
    if (t.within_rows == 0) continue;
    out += "  " + pad(std::string(columns[i].name), name_width) +
           pad_left(std::to_string(t.within_rows), 10) + "  " +
           scaled_text(t.within_largest, columns[i].field->decimals) + "\n";
  }
  // The heading is added only once a row exists. Returning here also keeps o.settings and its
  // tolerance from being read when nothing was counted, so they may be absent then.
  if (out.empty()) return out;
  // The widths, name_width and then 10, must match those of the rows above.
  return "\n" + what + " within the tolerance of " + o.settings->tolerance->text + "\n  " +
         pad("field", name_width) + pad_left("rows", 10) + "  " + largest + "\n" + out;
}

}  // namespace kvpay::cli
