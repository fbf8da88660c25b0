#include "output.h"

#include "kvpay/kvpay.h"
#include "output_fields.h"

namespace kvpay::cli {

std::unique_ptr<RowWriter> make_csv_writer();
std::unique_ptr<RowWriter> make_jsonl_writer();
std::unique_ptr<RowWriter> make_records_writer();

std::unique_ptr<RowWriter> make_writer(Format format) {
  switch (format) {
    case Format::csv: return make_csv_writer();
    case Format::jsonl: return make_jsonl_writer();
    case Format::records: return make_records_writer();
  }
  return make_csv_writer();
}

std::string_view outcome_of(std::string_view code) {
  const kvpay_return_code* rc = code.size() == 2 ? kvpay_return_code_find(code.data()) : nullptr;
  return rc != nullptr ? rc->outcome : "unknown return code";
}

bool reported(const CallRecords& call, const kvpay_field& f, bool calculated) {
  if (calculated) return true;
  const char* bytes = field_bytes(call, f);
  for (int i = 0; i < f.width; ++i)
    if (bytes[i] != ' ') return true;
  return false;
}

void append_json_string(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace kvpay::cli
