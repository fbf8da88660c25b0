// JSON Lines output: one object per claim row. Figures are JSON numbers
// written with their field's scale ("stay_payment":2017.36); id is a string,
// or null when the row gave none.
#include <vector>

#include "decimal_text.h"
#include "layout_view.h"
#include "output.h"
#include "output_fields.h"

namespace kvpay::cli {
namespace {

class JsonlWriter final : public RowWriter {
 public:
  JsonlWriter() {
    for (const kvpay_field* f : layout().outputs) keys_.push_back(",\"" + std::string(f->column) + "\":");
  }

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
    const auto& outputs = layout().outputs;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const kvpay_field* f = outputs[i];
      if (!reported(call, *f, calculated)) continue;
      out += keys_[i];
      const char* bytes = field_bytes(call, *f);
      if (f->kind == KVPAY_TEXT || !append_decimal(out, *f, bytes))
        append_json_string(out, std::string_view(bytes, static_cast<std::size_t>(f->width)));
    }
    out += "}\n";
  }

 private:
  std::vector<std::string> keys_;  // ,"column": of each output field
};

}  // namespace

std::unique_ptr<RowWriter> make_jsonl_writer() { return std::make_unique<JsonlWriter>(); }

}  // namespace kvpay::cli
