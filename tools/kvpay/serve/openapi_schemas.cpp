/*
 * Writes the "components" object of the OpenAPI document directly as JSON text. For the claim and
 * the priced row, properties() walks the layout's input or output fields and calls a schema
 * function for each; the remaining schemas are mostly literals. openapi_components() joins them
 * under the names that schema_ref() points to. The functions return fragments that their callers
 * splice together, so braces, commas and escapes have to match by hand across them.
 */
#include "serve/openapi_schemas.h"

#include <vector>

#include "common/catalog_json.h"
#include "common/json.h"
#include "common/layout_view.h"
#include "explain/sweep_values.h"

namespace kvpay::serve {
namespace {

// The largest value of a digit field as a decimal: width 5, scale 2 gives
// "999.99". A signed field's last byte holds a digit and the sign.
std::string largest(const kvpay_field& f) {
  // The scale has to be below the width: the subtraction is unsigned and would wrap, and a JSON
  // number needs a digit before its point.
  const std::size_t scale = static_cast<std::size_t>(f.decimals);
  std::string digits(static_cast<std::size_t>(f.width) - scale, '9');
  if (scale > 0) digits.append(1, '.').append(scale, '9');
  return digits;
}

// The step of a field's values: 1 for scale 0, 0.01 for scale 2.
std::string smallest_step(const kvpay_field& f) {
  // Scale 0 is handled apart because the unsigned scale minus 1 below would wrap to a huge count
  // of zeros.
  if (f.decimals == 0) return "1";
  return "0." + std::string(static_cast<std::size_t>(f.decimals) - 1, '0') + "1";
}

// What every field schema says of the field it describes.
std::string field_facts(const kvpay_field& f) {
  // Members only, without braces or an outer comma, so that input_schema() and output_schema() can
  // each put them inside an object of their own.
  return "\"description\": " +
         json_quoted(std::string(f.record) + "." + f.name + ": " + cli::kind_name(f) + ", width " +
                     std::to_string(f.width) + ", scale " + std::to_string(f.decimals)) +
         ", \"x-kvpay-kind\": " + json_quoted(cli::kind_name(f)) +
         ", \"x-kvpay-width\": " + std::to_string(f.width) +
         ", \"x-kvpay-scale\": " + std::to_string(f.decimals);
}

// An amount as a JSON number, exact at the field's scale.
std::string number_schema(const kvpay_field& f) {
  // The limits go in as text and never as a double, so a wide field keeps each digit of its
  // maximum. Width 5 and scale 2 give multipleOf 0.01 and maximum 999.99, with minimum -999.99
  // when signed and 0 when not.
  std::string out =
      "{\"type\": \"number\", \"format\": \"decimal\", \"multipleOf\": " + smallest_step(f) +
      ", \"x-scale\": " + std::to_string(f.decimals) + ", \"maximum\": " + largest(f);
  out += f.kind == KVPAY_SIGNED_DIGITS ? ", \"minimum\": -" + largest(f)
                                       : std::string(", \"minimum\": 0");
  return out + "}";
}

// An amount as decimal text, as a claim may give it: blanks around it are
// ignored, and an empty text leaves the field blank.
std::string decimal_text_schema(const kvpay_field& f) {
  // The sign sits inside the optional group, so a lone "-" fails while an empty or blank text
  // passes. "12", "12." and ".5" match; "." and "1e3" do not. The pattern does not limit the
  // number of digits: only number_schema() states the largest value.
  const std::string sign = f.kind == KVPAY_SIGNED_DIGITS ? "-?" : "";
  return "{\"type\": \"string\", \"format\": \"decimal\", \"x-scale\": " +
         std::to_string(f.decimals) + ", \"pattern\": " +
         json_quoted("^[ \\t]*(" + sign + "([0-9]+(\\.[0-9]*)?|\\.[0-9]+))?[ \\t]*$") + "}";
}

std::string text_schema(int width) {
  return "{\"type\": \"string\", \"maxLength\": " + std::to_string(width) + "}";
}

// A claim column: text as a string; a date as YYYYMMDD or YYYY-MM-DD;
// digits as a JSON number or decimal text; a code list as an array of
// codes or one string with ';' between them. null is the same as absent.
std::string input_schema(const kvpay_field& f) {
  std::string out(1, '{');
  out += field_facts(f);
  out += ", ";
  if (cli::is_code_list(f)) {
    // Each item is held to the width of one entry, not to that of the whole field.
    out += "\"oneOf\": [{\"type\": \"array\", \"maxItems\": " + std::to_string(f.entries) +
           ", \"items\": " + text_schema(cli::entry_width(f)) + "}, {\"type\": \"string\"}]";
  } else if (cli::is_digits(f)) {
    // One form takes a JSON number and the other a string, so a value can match at most one of
    // them, as oneOf demands.
    out += "\"x-scale\": " + std::to_string(f.decimals) + ", \"oneOf\": [" + number_schema(f) +
           ", " + decimal_text_schema(f) + "]";
  } else if (cli::is_date(f)) {
    // Checks the shape alone: 20240131 and 2024-01-31 match, and so does 20241399. The closing "?"
    // lets an empty string through.
    out += "\"type\": \"string\", \"pattern\": \"^([0-9]{8}|[0-9]{4}-[0-9]{2}-[0-9]{2})?$\"";
  } else {
    out += "\"type\": \"string\", \"maxLength\": " + std::to_string(f.width);
  }
  out += ", \"nullable\": true}";
  return out;
}

// A priced row's column: digits as a JSON number at the field's scale,
// text as its bytes.
std::string output_schema(const kvpay_field& f) {
  // Digit fields wider than 60 fall through to the string schema below, where field_facts() still
  // gives their real kind and scale.
  if (cli::is_digits(f) && f.width <= 60) {
    // number_schema() returns a closed object; its last brace is taken off so that the facts can
    // join the same object.
    std::string number = number_schema(f);
    number.pop_back();
    return number + ", " + field_facts(f) + "}";
  }
  return "{\"type\": \"string\", \"maxLength\": " + std::to_string(f.width) + ", " +
         field_facts(f) + "}";
}

// first must hold at least one ready-written member, with no comma at its end: each field puts a
// comma before itself, so an empty first would leave one right after the brace. Column names
// become the keys, so they have to be distinct.
std::string properties(const std::vector<const kvpay_field*>& fields,
                       std::string (*schema)(const kvpay_field&), std::string first) {
  std::string out = "{" + first;
  for (const kvpay_field* f : fields)
    out += ",\n        " + json_quoted(f->column) + ": " + schema(*f);
  return out + "}";
}

// additionalProperties is false, so a misspelt column breaks the schema instead of passing
// unnoticed.
std::string claim_schema() {
  return "{\"type\": \"object\", \"additionalProperties\": false, \"properties\": " +
         properties(cli::layout().inputs, input_schema,
                    json_quoted(cli::kIdColumn) +
                        ": {\"description\": \"passed through unchanged\", \"nullable\": true, "
                        "\"oneOf\": [{\"type\": \"string\"}, {\"type\": \"number\"}]}") +
         "}";
}

// The enum follows the library's return code table. Only the id is required, which lets a row with
// an error and no priced columns fit; "required" spells it as "id", so that has to stay equal to
// kIdColumn.
std::string row_schema() {
  std::string codes;
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i)
    codes += (i == 0 ? "" : ", ") + json_quoted(kvpay_return_code_at(i)->code);
  const std::string first =
      json_quoted(cli::kIdColumn) + ": {\"type\": \"string\", \"nullable\": true},\n        " +
      "\"return_code\": {\"type\": \"string\", \"enum\": [" + codes + "]},\n        " +
      "\"outcome\": {\"type\": \"string\"},\n        " +
      "\"error\": {\"type\": \"string\", \"description\": \"why the row could not be read\"}";
  return "{\"type\": \"object\", \"required\": [\"id\"], \"properties\": " +
         properties(cli::layout().outputs, output_schema, first) + "}";
}

// The columns a sweep takes and the bounds, steps and values it reads.
std::string sweep_request_schema() {
  // Only digit columns can be swept. The comma depends on what was written so far and not on an
  // index, since skipped fields would otherwise leave a stray comma in front.
  std::string columns;
  for (const kvpay_field* f : cli::layout().inputs)
    if (cli::is_digits(*f)) columns += (columns.empty() ? "" : ", ") + json_quoted(f->column);
  // This pattern is written as JSON text already, so its backslash is escaped twice, once for C++
  // and once for JSON. Unlike a claim's decimal text it allows neither blanks nor an empty value.
  const std::string value =
      "{\"description\": \"a decimal, as a JSON number (taken exactly as written) or decimal "
      "text\", \"oneOf\": [{\"type\": \"number\"}, {\"type\": \"string\", \"format\": "
      "\"decimal\", \"pattern\": \"^-?([0-9]+(\\\\.[0-9]*)?|\\\\.[0-9]+)$\"}]}";
  // The schema itself enforces claim, column and the length of values; that a range or a list must
  // be given, and the point limit of a range, stand only in the description.
  return "{\"type\": \"object\", \"additionalProperties\": false, \"required\": [\"claim\", "
         "\"column\"], \"description\": \"from and to (and step, 1 when left out), or values; "
         "at most " +
         std::to_string(cli::kMaxSweepPoints) +
         " points\", \"properties\": {\"claim\": " + schema_ref("Claim") +
         ", \"column\": {\"type\": \"string\", \"enum\": [" + columns + "]}, \"from\": " + value +
         ", \"to\": " + value + ", \"step\": " + value +
         ", \"values\": {\"type\": \"array\", \"minItems\": 1, \"maxItems\": " +
         std::to_string(cli::kMaxSweepPoints) + ", \"items\": " + value + "}}}";
}

std::string sweep_schema() {
  return "{\"type\": \"object\", \"required\": [\"column\", \"points\"], \"properties\": "
         "{\"column\": {\"type\": \"string\"}, \"points\": {\"type\": \"object\", "
         "\"description\": \"each value, in the order priced, and the priced row of the claim "
         "with that value\", \"additionalProperties\": " +
         schema_ref("PricedRow") + "}}}";
}

// The member names and the kinds are fixed text, so a new kind has to be added here by hand.
std::string field_list_schema() {
  return "{\"type\": \"array\", \"items\": {\"type\": \"object\", \"properties\": {"
         "\"column\": {\"type\": \"string\"}, \"record\": {\"type\": \"string\"}, "
         "\"name\": {\"type\": \"string\"}, \"kind\": {\"type\": \"string\", \"enum\": "
         "[\"text\", \"digits\", \"signed_digits\", \"date\"]}, \"offset\": {\"type\": "
         "\"integer\"}, "
         "\"width\": {\"type\": \"integer\"}, \"scale\": {\"type\": \"integer\"}, "
         "\"entries\": {\"type\": \"integer\"}, \"meaning\": {\"type\": \"string\"}, "
         "\"open\": {\"type\": \"boolean\"}, \"choices\": {\"type\": \"array\", \"items\": "
         "{\"type\": \"object\", \"required\": [\"code\", \"meaning\"], \"properties\": "
         "{\"code\": {\"type\": \"string\"}, \"meaning\": {\"type\": \"string\"}}}}}}}";
}

}  // namespace

std::string json_quoted(std::string_view s) {
  std::string out;
  cli::append_json_string(out, s);
  return out;
}

std::string schema_ref(std::string_view name) {
  return "{\"$ref\": \"#/components/schemas/" + std::string(name) + "\"}";
}

// The keys under "schemas" are the targets of schema_ref(), so renaming one means changing the
// calls that name it.
std::string openapi_components() {
  return "{\"schemas\": {\n    \"Claim\": " + claim_schema() +
         ",\n    \"PricedRow\": " + row_schema() +
         ",\n    \"Error\": {\"type\": \"object\", \"required\": [\"error\"], \"properties\": "
         "{\"id\": {\"type\": \"string\"}, \"error\": {\"type\": \"string\"}, "
         "\"field\": {\"type\": \"string\"}}, \"example\": {\"id\": \"c1\", \"error\": "
         "\"day_count: 'x1' is not a decimal number\", \"field\": \"day_count\"}}"
         ",\n    \"Columns\": {\"type\": \"object\", \"properties\": {\"id_column\": {\"type\": "
         "\"string\"}, \"input\": " +
         field_list_schema() + ", \"output\": " + field_list_schema() +
         "}}"
         ",\n    \"Codes\": {\"type\": \"object\", \"properties\": {\"codes\": {\"type\": "
         "\"array\", "
         "\"items\": {\"type\": \"object\", \"properties\": {\"code\": {\"type\": \"string\"}, "
         "\"name\": {\"type\": \"string\"}, \"outcome\": {\"type\": \"string\"}, \"calculated\": "
         "{\"type\": \"boolean\"}}}}}}"
         ",\n    \"Version\": {\"type\": \"object\", \"properties\": {\"version\": {\"type\": "
         "\"string\"}, \"calc_version\": {\"type\": \"string\"}}}"
         ",\n    \"Health\": {\"type\": \"object\", \"properties\": {\"status\": {\"type\": "
         "\"string\"}}}"
         ",\n    \"Explanation\": {\"type\": \"object\", \"properties\": {\"input\": {\"type\": "
         "\"string\"}, \"line\": {\"type\": \"integer\"}, \"row\": {\"type\": \"integer\"}, "
         "\"id\": "
         "{\"type\": \"string\", \"nullable\": true}, \"steps\": {\"type\": \"array\", \"items\": "
         "{\"type\": \"object\", \"properties\": {\"step\": {\"type\": \"string\"}, \"note\": "
         "{\"type\": \"string\"}, \"values\": {\"type\": \"object\"}}}}, \"result\": " +
         schema_ref("PricedRow") + "}}" + ",\n    \"SweepRequest\": " + sweep_request_schema() +
         ",\n    \"Sweep\": " + sweep_schema() +
         "\n  },\n  \"securitySchemes\": {\"bearer\": {\"type\": \"http\", \"scheme\": \"bearer\", "
         "\"description\": \"needed, with --token-file, by every request but GET /healthz\"}}}";
}

}  // namespace kvpay::serve
