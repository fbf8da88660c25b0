/*
 * Builds each JSON document by appending text to one string, with the punctuation written by hand.
 * columns_json and codes_json walk the library's layout and return-code tables, the append helpers
 * write one list, object or member each, and append_json_string writes the keys and texts passed
 * to it. The helpers share nothing but the output string, so the order of the calls is the order
 * of the members, and a helper that leads with a comma relies on a member standing before it.
 */
#include "common/catalog_json.h"

#include <vector>

#include "common/code_choices.h"
#include "common/json.h"
#include "common/layout_view.h"

namespace kvpay::cli {
namespace {

// Appends the member `"key": "value"`, after a comma unless it is the
// object's first.
void append_text_member(std::string& out, const char* key, const char* value, bool first = false) {
  if (!first) out += ", ";
  append_json_string(out, key);
  out += ": ";
  append_json_string(out, value);
}

// `, "open": B, "choices": [{"code", "meaning"}...]` for a claim column
// with a list of codes.
void append_choices(std::string& out, const ColumnCodes& codes) {
  out += std::string(", \"open\": ") + (codes.open ? "true" : "false") + ", \"choices\": [";
  for (std::size_t i = 0; i < codes.choices.size(); ++i) {
    out += i == 0 ? "{" : ", {";
    out += "\"code\": ";
    append_json_string(out, codes.choices[i].code);
    out += ", \"meaning\": ";
    append_json_string(out, codes.choices[i].meaning);
    out += "}";
  }
  out += "]";
}

// Writes one FIELD object. input says which side f is on, because the name alone cannot:
// blend_indicator is a claim column and an output column, and only the claim column is to carry
// the list of codes.
void append_field(std::string& out, const kvpay_field& f, bool input) {
  out += "{";
  append_text_member(out, "column", f.column, true);
  append_text_member(out, "record", f.record);
  append_text_member(out, "name", f.name);
  append_text_member(out, "kind", kind_name(f));
  out += ", \"offset\": " + std::to_string(f.offset) + ", \"width\": " + std::to_string(f.width) +
         ", \"scale\": " + std::to_string(f.decimals) +
         ", \"entries\": " + std::to_string(f.entries);
  // A field without a meaning gets an empty text, so the member is there in every FIELD.
  append_text_member(out, "meaning", f.meaning != nullptr ? f.meaning : "");
  // With no list for the column, "open" and "choices" are left out altogether, not written empty.
  if (const ColumnCodes* codes = input ? codes_of_column(f.column) : nullptr)
    append_choices(out, *codes);
  out += "}";
}

void append_fields(std::string& out, const std::vector<const kvpay_field*>& fields, bool input) {
  out += "[";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    append_field(out, *fields[i], input);
  }
  out += "\n  ]";
}

}  // namespace

// A kind without a case of its own is named "text", so a kind added to the library needs a case
// here to be told apart.
const char* kind_name(const kvpay_field& f) {
  switch (f.kind) {
    case KVPAY_DIGITS:
      return "digits";
    case KVPAY_SIGNED_DIGITS:
      return "signed_digits";
    case KVPAY_DATE:
      return "date";
    default:
      return "text";
  }
}

std::string columns_json() {
  const LayoutView& view = layout();
  // The layout keeps the return code apart from its other outputs, so it is put in front here. The
  // vector holds pointers only; the fields stay where the layout has them.
  std::vector<const kvpay_field*> outputs{view.return_code};
  outputs.insert(outputs.end(), view.outputs.begin(), view.outputs.end());
  std::string out = "{\n  \"id_column\": ";
  append_json_string(out, kIdColumn);
  out += ",\n  \"input\": ";
  append_fields(out, view.inputs, true);
  out += ",\n  \"output\": ";
  append_fields(out, outputs, false);
  out += "\n}\n";
  return out;
}

std::string codes_json() {
  std::string out = "{\n  \"codes\": [";
  // The index stays below the count, which is why the entry's pointer is dereferenced without a
  // test.
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
    const kvpay_return_code& rc = *kvpay_return_code_at(i);
    out += i == 0 ? "\n    {" : ",\n    {";
    append_text_member(out, "code", rc.code, true);
    append_text_member(out, "name", rc.name);
    append_text_member(out, "outcome", rc.outcome);
    // The library's flag is a number: zero becomes false, anything else true. The brace closes the
    // entry opened above.
    out += std::string(", \"calculated\": ") + (rc.calculated != 0 ? "true" : "false") + "}";
  }
  out += "\n  ]\n}\n";
  return out;
}

std::string version_json() {
  std::string out = "{";
  append_text_member(out, "version", kvpay_version(), true);
  append_text_member(out, "calc_version", kvpay_calc_version());
  out += "}\n";
  return out;
}

}  // namespace kvpay::cli
