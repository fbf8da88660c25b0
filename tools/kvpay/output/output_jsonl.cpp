// JSON Lines output: one object per claim row. Figures are JSON numbers
// written with their field's scale ("stay_payment":2017.36); id is a string,
// or null when the row gave none.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/decimal_text.h"
#include "common/json.h"
#include "common/layout_view.h"
#include "common/return_codes.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli {
namespace {

// ,"return_code":"CODE","outcome":"OUTCOME" as a row writes it.
std::string code_members(std::string_view code, std::string_view outcome) {
  std::string out = ",\"return_code\":";
  append_json_string(out, code);
  out += ",\"outcome\":";
  append_json_string(out, outcome);
  return out;
}

using Fixed = FixedText<32>;

class JsonlWriter final : public RowWriter {
 public:
  JsonlWriter() {
    for (const kvpay_field* f : layout().outputs)
      keys_.emplace_back(",\"" + std::string(f->column) + "\":");
    keys_fit_ =
        std::all_of(keys_.begin(), keys_.end(), [](const Fixed& key) { return key.fits(); });
    for (std::size_t i = 0; i < keys_.size(); ++i)
      figures_.push_back({keys_[i], outputs_[i].at, outputs_[i].decimal});
    // Room for the fields of a row: each key, each value as a decimal (at
    // most its width + 3) or a text field as a JSON string of its bytes; the
    // closing brace and line feed; and the bytes written beyond the last
    // block (a short text field writes 16). (A digit field that holds other
    // bytes takes more room, made when it is met.)
    fields_room_ =
        std::max({Fixed::kBytes, std::size_t{DecimalWriter::kSlack}, CodeText::Text::kBytes}) + 2;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      const std::size_t width = static_cast<std::size_t>(output_fields()[i].field->width);
      fields_room_ +=
          keys_[i].size() + (output_fields()[i].text ? json_string_room(width) : width + 3);
    }
  }

  void begin(std::string&) const override {}

  void row(std::string& out, const OutputRow& row) const override {
    const std::size_t id_room = open_.size() + null_.size() + 2 * Fixed::kBytes +
                                (row.id != nullptr ? json_string_room(row.id->size()) : 0);
    const std::size_t start = out.size();
    if (row.call == nullptr) {
      out.resize(start + id_room + error_.size() + Fixed::kBytes +
                 json_string_room(row.error.size()) + 2);
      char* p = write_id(out.data() + start, row);
      p = error_.write(p);
      p = write_json_string(p, row.error);
      *p++ = '}';
      *p++ = '\n';
      out.resize(static_cast<std::size_t>(p - out.data()));
      return;
    }
    const PaddedCall call(*row.call);
    const std::string_view code = code_bytes_.in(call);
    const RowCode members(code_members_, code, *row.call, code_members);
    const bool calculated = members.calculated();
    const std::vector<OutputField>& outputs = outputs_;
    // Written in place into room for the longest such row, then cut to size.
    out.resize(start + id_room + members.size() + fields_room_);
    char* p = write_id(out.data() + start, row);
    p = members.write(p);
    if (keys_fit_ && calculated && figure_bytes_.all_digits(call)) {
      // Runs of figures written without checks, each but the last followed
      // by a field that is not one.
      const Figure* const figures = figures_.data();
      const Figure* figure = figures;
      for (const std::size_t end : figure_bytes_.run_ends()) {
        for (const Figure* const run_end = figures + end; figure != run_end; ++figure)
          p = figure->decimal.write_digits(figure->key.write_block(p), call.bytes + figure->at);
        if (end == outputs.size()) break;
        const std::size_t i = static_cast<std::size_t>(figure++ - figures);
        p = write_field(out, keys_[i].write(p), outputs[i], call);
      }
    } else {
      for (std::size_t i = 0; i < outputs.size(); ++i)
        if (calculated || outputs[i].written_in(call))
          p = write_field(out, keys_[i].write(p), outputs[i], call);
    }
    *p++ = '}';
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
  }

 private:
  // {"id":"ID" or {"id":null at dest.
  char* write_id(char* dest, const OutputRow& row) const {
    char* p = open_.write(dest);
    return row.id != nullptr ? write_short_json_string(p, *row.id) : null_.write(p);
  }

  // Field f of call as a JSON value at p, in out: a figure as a number,
  // else (a text field, or digits holding other bytes) the JSON string of
  // its bytes. Returns the end of what was written, in out as it is then.
  static char* write_field(std::string& out, char* p, const OutputField& f,
                           const PaddedCall& call) {
    if (f.text) return write_short_json_string(p, f.bytes_in(call));
    char* end =
        f.field->width > kMostDecimalWidth ? nullptr : f.decimal.write(p, call.bytes + f.at);
    if (end != nullptr) return end;
    // Shown as the JSON string of its bytes: more room than its decimal's.
    const std::size_t at = static_cast<std::size_t>(p - out.data());
    out.resize(out.size() + json_string_room(f.bytes_in(call).size()));
    return write_json_string(out.data() + at, f.bytes_in(call));
  }

  // A digit field wider than this is written as the JSON string of its
  // bytes, as it always was.
  static constexpr int kMostDecimalWidth = 60;
  const std::vector<OutputField>& outputs_ = output_fields();
  const FigureBytes figure_bytes_{outputs_};
  const CodeBytes code_bytes_;
  const Fixed open_{"{\"id\":"}, null_{"null"}, error_{",\"error\":"};
  std::vector<Fixed> keys_;  // ,"column": of each output field
  bool keys_fit_ = false;    // each of keys_ fits()
  // What writing output field i as a checked figure reads, side by side:
  // its key, where its bytes are and its writer.
  struct Figure {
    Fixed key;
    std::size_t at;
    DecimalWriter decimal;
  };
  std::vector<Figure> figures_;
  // code_members() of each two-digit code.
  const CodeTexts code_members_ = code_texts(code_members);
  std::size_t fields_room_ = 0;
};

}  // namespace

std::unique_ptr<RowWriter> make_plain_jsonl_writer() { return std::make_unique<JsonlWriter>(); }

}  // namespace kvpay::cli
