/*
 * Picks the row writer for a format and supplies what writers share: outcome texts, facts per
 * return code, the output field list and JSON string quoting. The lookup tables are function-local
 * statics, built on first use and then only read, so references and pointers into them stay valid
 * between rows. The facts table is filled through outcome_of, so both give the same text for a
 * two-digit code.
 */
#include "output.h"

#include <array>

#include "kvpay/kvpay.h"
#include "layout_view.h"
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
  // Reached only by a value outside the three enumerators, which falls back to CSV.
  return make_csv_writer();
}

std::string_view outcome_of(std::string_view code) {
  // The library's table, indexed by the two digits of the code.
  static const std::array<std::string_view, 100> kOutcomes = [] {
    std::array<std::string_view, 100> table{};
    for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
      const kvpay_return_code* rc = kvpay_return_code_at(i);
      // Code "27" lands in slot 27; this relies on library codes starting with two digits. Slots
      // no code claims stay empty.
      table[static_cast<std::size_t>((rc->code[0] - '0') * 10 + (rc->code[1] - '0'))] = rc->outcome;
    }
    return table;
  }();
  const bool digits = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' &&
                      code[1] <= '9';
  const std::string_view found =
      digits ? kOutcomes[static_cast<std::size_t>((code[0] - '0') * 10 + (code[1] - '0'))]
             : std::string_view{};
  // An empty slot and a malformed code get the same text, so callers never see an empty outcome
  // from a failed lookup.
  return found.empty() ? "unknown return code" : found;
}

const CodeFacts* code_facts(std::string_view code) {
  static const std::array<CodeFacts, 100> kFacts = [] {
    std::array<CodeFacts, 100> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      // The terminator lets the lookup take text as a C string; i = 7 gives "07".
      const char text[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), '\0'};
      const kvpay_return_code* rc = kvpay_return_code_find(text);
      table[i].outcome = outcome_of(std::string_view(text, 2));
      // A code the library does not list counts as not calculated.
      table[i].calculated = rc != nullptr && rc->calculated != 0;
    }
    return table;
  }();
  const bool digits = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' &&
                      code[1] <= '9';
  return digits ? &kFacts[static_cast<std::size_t>((code[0] - '0') * 10 + (code[1] - '0'))] : nullptr;
}

const std::vector<OutputField>& output_fields() {
  static const std::vector<OutputField> fields = [] {
    std::vector<OutputField> out;
    for (const kvpay_field* f : layout().outputs) {
      // Offsets restart in each record, so PaymentRecord fields are shifted past ResultRecord:
      // offset 5 becomes 62 + 5 = 67.
      const std::size_t base = f->record_id == KVPAY_RESULT_RECORD ? 0 : KVPAY_RESULT_RECORD_SIZE;
      out.push_back({f, base + static_cast<std::size_t>(f->offset), f->kind == KVPAY_TEXT,
                     DecimalWriter(*f)});
    }
    return out;
  }();
  return fields;
}

void append_json_string(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    // Unsigned, so bytes from 0x80 up pass the control test and are copied unchanged, keeping
    // UTF-8 intact.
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
