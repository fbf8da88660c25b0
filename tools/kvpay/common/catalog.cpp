/*
 * Describes columns and return codes as JSON, appended piece by piece to one string. key() writes
 * a name and its colon, append_json_string() writes string values, and the calling function
 * supplies commas and brackets. kind_name() and tool_columns() also feed the text lists, so both
 * forms share their wording.
 */
#include "common/catalog.h"

#include "common/json.h"
#include "common/layout_view.h"

namespace kvpay::cli {
namespace {

void key(std::string& out, std::string_view name) {
  append_json_string(out, name);
  out += ": ";
}

void field_json(std::string& out, const kvpay_field& f) {
  out += '{';
  key(out, "column");
  append_json_string(out, f.column);
  out += ", ";
  key(out, "record");
  append_json_string(out, f.record);
  out += ", ";
  key(out, "name");
  append_json_string(out, f.name);
  out += ", ";
  key(out, "kind");
  append_json_string(out, kind_name(f));
  // Numbers go in unquoted. Scale is written for every kind, while the text list leaves it empty
  // for fields that hold no digits.
  out += ", \"offset\": " + std::to_string(f.offset) + ", \"width\": " + std::to_string(f.width) +
         ", \"scale\": " + std::to_string(f.decimals) +
         ", \"entries\": " + std::to_string(f.entries) + ", ";
  key(out, "meaning");
  // A missing meaning becomes an empty string, so every field object has the same keys.
  append_json_string(out, f.meaning != nullptr ? f.meaning : "");
  out += '}';
}

void fields_json(std::string& out, const std::vector<const kvpay_field*>& fields) {
  out += '[';
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The comma goes before each element but the first, which leaves none trailing; an empty list
    // still gives a valid array.
    out += i == 0 ? "\n    " : ",\n    ";
    field_json(out, *fields[i]);
  }
  out += "\n  ]";
}

}  // namespace

std::string_view kind_name(const kvpay_field& f) {
  switch (f.kind) {
    case KVPAY_DIGITS:
      return "digits";
    case KVPAY_SIGNED_DIGITS:
      return "signed_digits";
    case KVPAY_DATE:
      return "date";
    // Any kind not named above is reported as text.
    default:
      return "text";
  }
}

const std::vector<ToolColumn>& tool_columns() {
  // Built on the first call and shared afterwards. The order matters: columns_text() takes the
  // first entry as the id and lists the others after return_code.
  static const std::vector<ToolColumn> columns{
      {kIdColumn, "the claim's identifier, optional, copied unchanged into its priced row"},
      {"outcome", "the text of the return code"},
      {"error", "why the row could not be read; such a row holds no result"},
  };
  return columns;
}

std::string columns_json() {
  const LayoutView& view = layout();
  // The layout view holds return_code apart from its outputs, so it is put in front here.
  std::vector<const kvpay_field*> outputs{view.return_code};
  outputs.insert(outputs.end(), view.outputs.begin(), view.outputs.end());
  std::string out = "{\n  ";
  key(out, "id_column");
  append_json_string(out, kIdColumn);
  out += ",\n  ";
  key(out, "input");
  fields_json(out, view.inputs);
  out += ",\n  ";
  key(out, "output");
  fields_json(out, outputs);
  out += ",\n  ";
  key(out, "tool_columns");
  out += '[';
  for (std::size_t i = 0; i < tool_columns().size(); ++i) {
    out += i == 0 ? "\n    {" : ",\n    {";
    key(out, "column");
    append_json_string(out, tool_columns()[i].column);
    out += ", ";
    key(out, "meaning");
    append_json_string(out, tool_columns()[i].meaning);
    out += '}';
  }
  out += "\n  ]\n}\n";
  return out;
}

std::string codes_json() {
  std::string out = "{\n  \"codes\": [";
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
    // Stays valid because i is below the count; the entry is used without a null test.
    const kvpay_return_code& rc = *kvpay_return_code_at(i);
    out += i == 0 ? "\n    {" : ",\n    {";
    key(out, "code");
    append_json_string(out, rc.code);
    out += ", ";
    key(out, "name");
    append_json_string(out, rc.name);
    out += ", ";
    key(out, "outcome");
    append_json_string(out, rc.outcome);
    out += ", ";
    key(out, "calculated");
    // Any nonzero value becomes the JSON literal true, without quotes.
    out += rc.calculated != 0 ? "true" : "false";
    out += '}';
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace kvpay::cli
