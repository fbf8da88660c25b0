#include "serve/openapi.h"

#include <string_view>
#include <vector>

#include "common/catalog_json.h"
#include "common/json.h"
#include "common/layout_view.h"

namespace kvpay::serve {
namespace {

using cli::append_json_string;

std::string quoted(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

// The largest value of a digit field as a decimal: width 5, scale 2 gives
// "999.99". A signed field's last byte holds a digit and the sign.
std::string largest(const kvpay_field& f) {
  const std::size_t scale = static_cast<std::size_t>(f.decimals);
  std::string digits(static_cast<std::size_t>(f.width) - scale, '9');
  if (scale > 0) digits.append(1, '.').append(scale, '9');
  return digits;
}

// What every field schema says of the field it describes.
std::string field_facts(const kvpay_field& f) {
  std::string out =
      "\"description\": " +
      quoted(std::string(f.record) + "." + f.name + ": " + cli::kind_name(f) + ", width " +
             std::to_string(f.width) + ", scale " + std::to_string(f.decimals)) +
      ", \"x-kvpay-kind\": " + quoted(cli::kind_name(f)) +
      ", \"x-kvpay-width\": " + std::to_string(f.width) +
      ", \"x-kvpay-scale\": " + std::to_string(f.decimals);
  return out;
}

std::string number_schema(const kvpay_field& f) {
  std::string out = "{\"type\": \"number\", \"maximum\": " + largest(f);
  out += f.kind == KVPAY_SIGNED_DIGITS ? ", \"minimum\": -" + largest(f)
                                       : std::string(", \"minimum\": 0");
  return out + "}";
}

std::string text_schema(int width) {
  return "{\"type\": \"string\", \"maxLength\": " + std::to_string(width) + "}";
}

// A claim column: text as a string; a date as YYYYMMDD or YYYY-MM-DD; digits as a JSON number or a
// string of digits; a code list as an array of codes or one string with ';' between.
std::string input_schema(const kvpay_field& f) {
  std::string out(1, '{');
  out += field_facts(f);
  out += ", ";
  if (cli::is_code_list(f)) {
    out += "\"oneOf\": [{\"type\": \"array\", \"maxItems\": " + std::to_string(f.entries) +
           ", \"items\": " + text_schema(cli::entry_width(f)) + "}, {\"type\": \"string\"}]";
  } else if (cli::is_digits(f)) {
    out += "\"oneOf\": [" + number_schema(f) + ", {\"type\": \"string\"}]";
  } else if (cli::is_date(f)) {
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
  if (cli::is_digits(f) && f.width <= 60) {
    std::string number = number_schema(f);
    number.pop_back();
    return number + ", " + field_facts(f) + "}";
  }
  return "{\"type\": \"string\", \"maxLength\": " + std::to_string(f.width) + ", " +
         field_facts(f) + "}";
}

std::string properties(const std::vector<const kvpay_field*>& fields,
                       std::string (*schema)(const kvpay_field&), std::string first) {
  std::string out = "{" + first;
  for (const kvpay_field* f : fields) out += ",\n        " + quoted(f->column) + ": " + schema(*f);
  return out + "}";
}

std::string claim_schema() {
  return "{\"type\": \"object\", \"additionalProperties\": false, \"properties\": " +
         properties(cli::layout().inputs, input_schema,
                    quoted(cli::kIdColumn) +
                        ": {\"description\": \"passed through unchanged\", \"nullable\": true, "
                        "\"oneOf\": [{\"type\": \"string\"}, {\"type\": \"number\"}]}") +
         "}";
}

std::string row_schema() {
  std::string codes;
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i)
    codes += (i == 0 ? "" : ", ") + quoted(kvpay_return_code_at(i)->code);
  const std::string first =
      quoted(cli::kIdColumn) + ": {\"type\": \"string\", \"nullable\": true},\n        " +
      "\"return_code\": {\"type\": \"string\", \"enum\": [" + codes + "]},\n        " +
      "\"outcome\": {\"type\": \"string\"},\n        " +
      "\"error\": {\"type\": \"string\", \"description\": \"why the row could not be read\"}";
  return "{\"type\": \"object\", \"required\": [\"id\"], \"properties\": " +
         properties(cli::layout().outputs, output_schema, first) + "}";
}

std::string ref(std::string_view name) {
  return "{\"$ref\": \"#/components/schemas/" + std::string(name) + "\"}";
}

std::string json_content(std::string_view schema) {
  return "{\"application/json\": {\"schema\": " + std::string(schema) + "}}";
}

std::string text_content(std::string_view type) {
  return quoted(type) + ": {\"schema\": {\"type\": \"string\"}}";
}

std::string response(std::string_view status, std::string_view description,
                     std::string_view content) {
  std::string out = quoted(status) + ": {\"description\": " + quoted(description);
  if (!content.empty()) out += ", \"content\": " + std::string(content);
  return out + "}";
}

std::string error_response(std::string_view status, std::string_view description) {
  return response(status, description, json_content(ref("Error")));
}

// Answered to any request whose Host is not a name of the service.
std::string misdirected() {
  return error_response("421", "the Host header is not a loopback name nor one --allow-host gave");
}

std::string get(std::string_view summary, std::string_view schema) {
  return "{\"get\": {\"summary\": " + quoted(summary) + ", \"responses\": {" +
         response("200", summary, json_content(schema)) + ", " + misdirected() + "}}}";
}

std::string claim_errors() {
  return error_response("400", "unreadable JSON or invalid UTF-8") + ", " + misdirected() + ", " +
         error_response("413", "body over its limit") + ", " +
         error_response("415",
                        "unsupported content type, or a Content-Encoding other than identity "
                        "(a batch may also be gzip or zstd)") +
         ", " + error_response("501", "a transfer coding besides chunked") + ", " +
         error_response("422",
                        "a key or value that cannot be converted, with the row-error message and "
                        "the claim's id");
}

std::string price_path() {
  return "{\"post\": {\"summary\": \"Price one claim (JSON) or a batch (NDJSON or CSV, "
         "streamed)\", "
         "\"requestBody\": {\"required\": true, \"content\": {" +
         std::string("\"application/json\": {\"schema\": ") + ref("Claim") + "}, " +
         text_content("application/x-ndjson") + ", " + text_content("text/csv") + "}}, " +
         "\"responses\": {" +
         response("200", "the priced row; for a batch one row per input row, in input order",
                  "{\"application/json\": {\"schema\": " + ref("PricedRow") + "}, " +
                      text_content("application/x-ndjson") + ", " + text_content("text/csv") +
                      "}") +
         ", " + claim_errors() + ", " +
         error_response("406", "Accept rules out every format a batch is written in") + ", " +
         error_response("503", "too many batches at once; try again") + ", " +
         error_response("408", "a batch's body paused too long or came under the least rate") +
         ", " + error_response("507", "no room for a batch's answer to wait while it is not read") +
         "}}}";
}

std::string explain_path() {
  return "{\"post\": {\"summary\": \"Explain one claim step by step\", "
         "\"requestBody\": {\"required\": true, \"content\": " +
         json_content(ref("Claim")) + "}, \"responses\": {" +
         response("200", "the steps and the priced row", json_content(ref("Explanation"))) + ", " +
         claim_errors() + "}}}";
}

std::string field_list_schema() {
  return "{\"type\": \"array\", \"items\": {\"type\": \"object\", \"properties\": {"
         "\"column\": {\"type\": \"string\"}, \"record\": {\"type\": \"string\"}, "
         "\"name\": {\"type\": \"string\"}, \"kind\": {\"type\": \"string\", \"enum\": "
         "[\"text\", \"digits\", \"signed_digits\", \"date\"]}, \"offset\": {\"type\": "
         "\"integer\"}, "
         "\"width\": {\"type\": \"integer\"}, \"scale\": {\"type\": \"integer\"}, "
         "\"entries\": {\"type\": \"integer\"}, \"meaning\": {\"type\": \"string\"}}}}";
}

std::string components() {
  return "{\"schemas\": {\n    \"Claim\": " + claim_schema() +
         ",\n    \"PricedRow\": " + row_schema() +
         ",\n    \"Error\": {\"type\": \"object\", \"required\": [\"error\"], \"properties\": "
         "{\"id\": {\"type\": \"string\"}, \"error\": {\"type\": \"string\"}, "
         "\"field\": {\"type\": \"string\"}}}"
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
         ref("PricedRow") + "}}\n  }}";
}

}  // namespace

std::string openapi_json() {
  std::string out =
      "{\n  \"openapi\": \"3.0.3\",\n  \"info\": {\"title\": \"kvpay\", \"version\": " +
      quoted(kvpay_version()) +
      ", \"description\": \"Claims priced by the routine over HTTP; calculation version " +
      std::string(kvpay_calc_version()) + "\"},\n  \"paths\": {";
  out += "\n    \"/v1/price\": " + price_path();
  out += ",\n    \"/v1/explain\": " + explain_path();
  out += ",\n    \"/v1/columns\": " +
         get("The columns of a claim row and of a priced row", ref("Columns"));
  out += ",\n    \"/v1/codes\": " + get("The return codes", ref("Codes"));
  out += ",\n    \"/v1/version\": " + get("The library and calculation versions", ref("Version"));
  out += ",\n    \"/healthz\": " + get("The service is up", ref("Health"));
  out += ",\n    \"/openapi.json\": " + get("This document", "{\"type\": \"object\"}");
  out += "\n  },\n  \"components\": " + components() + "\n}\n";
  return out;
}

}  // namespace kvpay::serve
