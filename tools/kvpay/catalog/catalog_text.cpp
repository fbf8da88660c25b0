/*
 * Lays out the column list and the return-code list as aligned plain text. Each list is gathered
 * as rows of string cells with the heading row first, and table() then pads them. The cells come
 * from layout(), tool_columns() and the return-code table. The two column tables are padded
 * separately, so their columns need not line up with each other.
 */
#include "catalog/catalog_text.h"

#include <algorithm>
#include <vector>

#include "common/catalog_json.h"
#include "common/layout_view.h"
#include "common/tool_columns.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

using Row = std::vector<std::string>;

// Rows of cells as columns padded to their widest cell; the last cell of a
// row is not padded.
std::string table(const std::vector<Row>& rows) {
  // Widths are settled over all rows before any line is written; widths grows as longer rows turn
  // up, so rows may differ in length. Sizes are in bytes.
  std::vector<std::size_t> widths;
  for (const Row& r : rows)
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], r[i].size());
    }
  std::string out;
  for (const Row& r : rows) {
    std::string line = " ";
    // With a width of 6, "id" gets 4 blanks and then the one blank that separates cells. An empty
    // last cell would leave that padding at the end of the line, so it is trimmed below.
    for (std::size_t i = 0; i < r.size(); ++i) {
      line += " " + r[i];
      if (i + 1 < r.size()) line.append(widths[i] - r[i].size(), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

// "digits", "signed digits", "date", "text", or for a code list "8 codes of 7".
std::string kind_text(const kvpay_field& f) {
  if (is_code_list(f))
    return std::to_string(f.entries) + " codes of " + std::to_string(entry_width(f));
  std::string text(kind_name(f));
  for (char& c : text)
    if (c == '_') c = ' ';
  return text;
}

Row header() {
  return {"column", "record", "field", "offset", "width", "scale", "kind", "meaning"};
}

// The cells follow the order of header(). Scale stays empty unless the field holds digits, so a
// shown 0 means digits without decimals.
Row field_row(const kvpay_field& f) {
  return {f.column,
          f.record,
          f.name,
          std::to_string(f.offset),
          std::to_string(f.width),
          is_digits(f) ? std::to_string(f.decimals) : "",
          kind_text(f),
          f.meaning != nullptr ? f.meaning : ""};
}

// A column of the tool's own, with no field of a record behind it.
Row tool_row(const ToolColumn& c) {
  // Five empty cells keep "text" and the meaning under their headings.
  return {std::string(c.column), "", "", "", "", "", "text", std::string(c.meaning)};
}

}  // namespace

std::string columns_text() {
  const LayoutView& view = layout();
  // Relies on the id being the first entry of tool_columns(); the other entries belong to priced
  // rows.
  std::vector<Row> in{header(), tool_row(tool_columns().front())};
  for (const kvpay_field* f : view.inputs) in.push_back(field_row(*f));
  std::vector<Row> out{header()};
  for (const ToolColumn& c : tool_columns()) {
    out.push_back(tool_row(c));
    // Puts return_code between id and outcome.
    if (c.column == kIdColumn) out.push_back(field_row(*view.return_code));
  }
  for (const kvpay_field* f : view.outputs) out.push_back(field_row(*f));
  return "Claim columns: the values of a claim row (CSV header names, JSON keys)\n" + table(in) +
         "\nOutput columns: the values of a priced row (csv, jsonl)\n" + table(out);
}

std::string codes_text() {
  std::vector<Row> rows{{"code", "name", "calculated", "outcome"}};
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
    const kvpay_return_code& rc = *kvpay_return_code_at(i);
    rows.push_back({std::string("\"") + rc.code + "\"", rc.name, rc.calculated != 0 ? "yes" : "no",
                    rc.outcome});
  }
  return "Return codes (ReturnCode, the output column return_code)\n" + table(rows);
}

}  // namespace kvpay::cli
