// JSON Lines output: one object per claim row. Figures are JSON numbers
// written with their field's scale ("stay_payment":2017.36); id is a string,
// or null when the row gave none.
#include <vector>

#include "common/decimal_text.h"
#include "common/json.h"
#include "common/layout_view.h"
#include "common/return_codes.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli {
namespace {

class JsonlWriter final : public RowWriter {
 public:
  JsonlWriter() {
    for (const kvpay_field* f : layout().outputs)
      keys_.push_back(",\"" + std::string(f->column) + "\":");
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
    const std::string_view code = row.call->return_code();
    const CodeFacts* facts = code_facts(code);
    const bool calculated = facts != nullptr ? facts->calculated : row.call->calculated();
    out += ",\"return_code\":";
    append_json_string(out, code);
    out += ",\"outcome\":";
    append_json_string(out, facts != nullptr ? facts->outcome : outcome_of(code));
    const PaddedCall call(*row.call);
    const std::vector<OutputField>& outputs = output_fields();
    char text[64 + DecimalWriter::kSlack];  // a decimal, with its slack
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const OutputField& f = outputs[i];
      if (!calculated && !f.written_in(call)) continue;
      out += keys_[i];
      const char* end =
          f.text || f.field->width > 60 ? nullptr : f.decimal.write(text, call.bytes + f.at);
      if (end != nullptr)
        out.append(text, static_cast<std::size_t>(end - text));
      else
        append_json_string(out, f.bytes_in(call));
    }
    out += "}\n";
  }

 private:
  std::vector<std::string> keys_;  // ,"column": of each output field
};

}  // namespace

std::unique_ptr<RowWriter> make_jsonl_writer() { return std::make_unique<JsonlWriter>(); }

}  // namespace kvpay::cli
