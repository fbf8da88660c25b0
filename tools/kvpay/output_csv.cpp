// CSV output: a header row, then one row per claim row, ended by LF.
#include "csv.h"
#include "decimal_text.h"
#include "layout_view.h"
#include "output.h"
#include "output_fields.h"

namespace kvpay::cli {
namespace {

class CsvWriter final : public RowWriter {
 public:
  void begin(std::string& out) const override {
    out += kIdColumn;
    out += ",return_code,outcome,error";
    for (const kvpay_field* f : layout().outputs) {
      out += ',';
      out += f->column;
    }
    out += '\n';
  }

  void row(std::string& out, const OutputRow& row) const override {
    if (row.id != nullptr) append_csv_field(out, *row.id);
    const auto& outputs = layout().outputs;
    if (row.call == nullptr) {
      out += ",,,";
      append_csv_field(out, row.error);
      out.append(outputs.size(), ',');
      out += '\n';
      return;
    }
    const CallRecords& call = *row.call;
    const std::string_view code = call.return_code();
    const bool calculated = call.calculated();
    out += ',';
    append_csv_field(out, code);
    out += ',';
    append_csv_field(out, outcome_of(code));
    out += ',';
    for (const kvpay_field* f : outputs) {
      out += ',';
      if (!reported(call, *f, calculated)) continue;
      const char* bytes = field_bytes(call, *f);
      if (f->kind == KVPAY_TEXT || !append_decimal(out, *f, bytes))
        append_csv_field(out, std::string_view(bytes, static_cast<std::size_t>(f->width)));
    }
    out += '\n';
  }
};

}  // namespace

std::unique_ptr<RowWriter> make_csv_writer() { return std::make_unique<CsvWriter>(); }

}  // namespace kvpay::cli
