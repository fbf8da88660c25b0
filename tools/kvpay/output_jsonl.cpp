// JSON Lines output: one object per claim row. Figures are JSON numbers
// written with their field's scale ("stay_payment":2017.36); id is a string,
// or null when the row gave none.
#include "decimal_text.h"
#include "layout_view.h"
#include "output.h"
#include "output_fields.h"

namespace kvpay::cli {
namespace {

class JsonlWriter final : public RowWriter {
 public:
  void begin(std::string&) const override {}

  void row(std::string& out, const OutputRow& row) const override {
    out += "{\"";
    out += kIdColumn;
    out += "\":";
    if (row.id != nullptr)
      append_json_string(out, *row.id);
    else
      out += "null";
    if (row.call == nullptr) {
      out += ",\"error\":";
      append_json_string(out, row.error);
      out += "}\n";
      return;
    }
    const CallRecords& call = *row.call;
    const std::string_view code = call.return_code();
    const bool calculated = call.calculated();
    out += ",\"return_code\":";
    append_json_string(out, code);
    out += ",\"outcome\":";
    append_json_string(out, outcome_of(code));
    for (const kvpay_field* f : layout().outputs) {
      if (!reported(call, *f, calculated)) continue;
      out += ",\"";
      out += f->column;
      out += "\":";
      const char* bytes = field_bytes(call, *f);
      if (f->kind == KVPAY_TEXT || !append_decimal(out, *f, bytes))
        append_json_string(out, std::string_view(bytes, static_cast<std::size_t>(f->width)));
    }
    out += "}\n";
  }
};

}  // namespace

std::unique_ptr<RowWriter> make_jsonl_writer() { return std::make_unique<JsonlWriter>(); }

}  // namespace kvpay::cli
