/*
 * Builds the help and version texts as strings and prints nothing itself. The formats paragraph is
 * fixed text, while the column lists are read from layout() on each call, so they follow the
 * library's field description.
 */
#include "common/help_text.h"

#include "common/layout_view.h"
#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

// The sizes are typed in, not computed: 161 + 142 + 21 gives the 324 of a claim line, so a changed
// record size needs an edit here.
constexpr std::string_view kFormats =
    "Formats (by --input-format, else by extension: .csv or .tsv, .jsonl or .ndjson,\n"
    ".dat; standard input is JSON Lines when it starts with '{', records when its\n"
    "first line is 324 bytes without the CSV delimiter, else CSV):\n"
    "  csv      a header row naming the columns, then one claim per row (RFC 4180);\n"
    "           in a .tsv file a tab between fields unless --delimiter says otherwise\n"
    "  jsonl    one JSON object per line\n"
    "  records  per line the 161 bytes of ClaimRecord, the 142 of ProviderRecord\n"
    "           and the 21 of WageIndexRecord; as output, the 62 bytes of\n"
    "           ResultRecord and the 189 of PaymentRecord; with --framing fixed one\n"
    "           after another with no line ends, with --encoding cp037, cp1047 or\n"
    "           cp500 in that EBCDIC code page\n";

// Breaks a list after commas so that lines stay under 80 columns.
std::string wrap(const std::string& text) {
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    column = text[i] == '\n' ? 0 : column + 1;
    // A comma in column 64 does not break the line, so the name after it may have at most 13
    // characters to stay under 80.
    if (text[i] == ',' && column > 64) {
      out += "\n ";
      column = 1;
      // The blank after the comma becomes the second column of the new line's indent.
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i, out += ' ', ++column;
    }
  }
  return out;
}

}  // namespace

std::string_view formats_help() { return kFormats; }

std::string columns_help() {
  const LayoutView& view = layout();
  std::string in =
      std::string(
          "\nClaim columns (CSV header names, JSON keys; any order, any may be missing):\n  ") +
      std::string(kIdColumn);
  for (const kvpay_field* f : view.inputs) in += std::string(", ") + f->column;
  // view.outputs leaves out ReturnCode, so return_code is named by hand.
  std::string out = "\nOutput columns (csv, jsonl):\n  id, return_code, outcome, error";
  for (const kvpay_field* f : view.outputs) out += std::string(", ") + f->column;
  return wrap(in) + wrap(out) + "\n";
}

std::string command_help(std::string_view footer, bool with_columns) {
  std::string text = "\n";
  text += kFormats;
  if (with_columns) text += columns_help();
  text += footer;
  return text;
}

std::string version_text() {
  // The first version is fixed when this is compiled, the other two are asked of the library at
  // run time.
  return std::string("kvpay ") + KVPAY_VERSION_STRING + "\nlibrary " + kvpay_version() +
         ", calculation version " + kvpay_calc_version();
}

}  // namespace kvpay::cli
