// kvpay_pg_price: one claim's values into records by the tool's conversion,
// one call of the routine, and the figures as the tool's writers show them.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "common/layout_view.h"
#include "common/messages.h"
#include "common/pricing.h"
#include "common/return_codes.h"
#include "glue.h"
#include "input/convert.h"
#include "input/input_row.h"
#include "output/output_fields.h"

namespace {

using kvpay::cli::InputValue;

void copy_error(kvpay_pg_priced &out, std::string_view message) {
  const std::size_t n = std::min(message.size(), sizeof out.error - 1);
  std::memcpy(out.error, message.data(), n);
  out.error[n] = '\0';
}

std::string_view view(const kvpay_pg_text &t) {
  return t.data != nullptr ? std::string_view(t.data, t.len) : std::string_view{};
}

// The value as the readers deliver one.
void to_input(const kvpay_pg_value &value, InputValue &v) {
  switch (value.kind) {
    case KVPAY_PG_TEXT:
      v.kind = InputValue::Kind::text;
      v.text.assign(view(value.text));
      return;
    case KVPAY_PG_NUMBER:
      v.kind = InputValue::Kind::number;
      v.text.assign(view(value.text));
      return;
    case KVPAY_PG_LIST:
      v.kind = InputValue::Kind::list;
      for (std::size_t i = 0; i < value.count; ++i) v.items.emplace_back(view(value.items[i]));
      return;
    default:
      v.kind = InputValue::Kind::absent;
  }
}

// The figures of a call: those it reported, as the JSON Lines writer shows
// them (decimals at their field's scale, texts as their bytes).
void put_figures(const kvpay::cli::CallRecords &records, kvpay_pg_priced &out) {
  const std::string_view code = records.return_code();
  const kvpay::cli::CodeFacts *facts = kvpay::cli::code_facts(code);
  const bool calculated = facts != nullptr ? facts->calculated : records.calculated();
  std::memcpy(out.return_code, code.data(), 2);
  out.return_code[2] = '\0';
  out.outcome = facts != nullptr ? facts->outcome.data() : "unknown return code";
  const kvpay::cli::PaddedCall call(records);
  const auto &outputs = kvpay::cli::output_fields();
  char *p = out.figures;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const kvpay::cli::OutputField &f = outputs[i];
    out.len[i] = -1;
    if (!calculated && !f.written_in(call)) continue;
    char *end = f.text ? nullptr : f.decimal.write(p, call.bytes + f.at);
    if (end == nullptr) {
      const std::string_view bytes = f.bytes_in(call);
      if (!f.text) {
        // A figure that is not digits cannot be a numeric; it is reported.
        copy_error(out, std::string(f.field->column) + ": the routine left " +
                            kvpay::cli::quoted(bytes) + ", which is not a number");
        continue;
      }
      std::memcpy(p, bytes.data(), bytes.size());
      end = p + bytes.size();
    }
    out.start[i] = static_cast<int>(p - out.figures);
    out.len[i] = static_cast<int>(end - p);
    p = end;
  }
}

// Places one value into its field by the tool's rules: a text value as the
// CSV reader places it, any other (a number, a list) as put_value places a
// value of that kind. Returns "" or the reason.
std::string place(const kvpay::cli::FieldPlacer &placer, const kvpay_pg_value &value,
                  const kvpay::cli::FieldPlacer::Bases &bases) {
  switch (value.kind) {
    case KVPAY_PG_ABSENT:
      return {};
    case KVPAY_PG_TEXT:
      return placer.put(view(value.text), placer.dest(bases));
    default: {
      InputValue v;
      to_input(value, v);
      return kvpay::cli::put_value(placer.field(), v, placer.dest(bases));
    }
  }
}

}  // namespace

extern "C" int kvpay_pg_price(const kvpay_pg_value *values, kvpay_pg_priced *out) {
  out->read = 0;
  out->return_code[0] = '\0';
  out->outcome = nullptr;
  out->error[0] = '\0';
  try {
    kvpay::cli::ClaimRecords records;
    kvpay::cli::FieldPlacer::Bases bases;
    kvpay::cli::FieldPlacer::bases_of(records, bases);
    // The fields in the order of the claim columns, so that the first
    // problem is the one to_records reports.
    for (const kvpay::cli::FieldPlacer &placer : kvpay::cli::input_placers()) {
      const std::string problem = place(placer, values[placer.input()], bases);
      if (!problem.empty()) {
        copy_error(*out, std::string(placer.field().column) + ": " + problem);
        for (std::size_t i = 0; i < kvpay::cli::output_fields().size(); ++i) out->len[i] = -1;
        return 0;
      }
    }
    out->read = 1;
    put_figures(kvpay::cli::price_claim(records), *out);
    return 0;
  } catch (const std::bad_alloc &) {
    copy_error(*out, "out of memory");
  } catch (...) {
    copy_error(*out, "unexpected failure in the formats code");
  }
  out->read = 0;
  return -1;
}
