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
#include "glue_figures.h"
#include "glue_place.h"
#include "output/output_fields.h"

namespace kvpay_pg {

void copy_error(kvpay_pg_priced &out, std::string_view message) {
  const std::size_t n = std::min(message.size(), sizeof out.error - 1);
  std::memcpy(out.error, message.data(), n);
  out.error[n] = '\0';
}

void clear_priced(kvpay_pg_priced &out) {
  out.read = 0;
  out.return_code[0] = '\0';
  out.outcome = nullptr;
  out.error[0] = '\0';
  for (std::size_t i = 0; i < kvpay::cli::output_fields().size(); ++i) out.len[i] = -1;
}

// The figures of a call: those it reported, as the JSON Lines writer shows
// them (decimals at their field's scale, texts as their bytes).
void put_figures(const kvpay::cli::CallRecords &records, kvpay_pg_priced &out) {
  out.read = 1;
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

}  // namespace kvpay_pg

extern "C" int kvpay_pg_price(const kvpay_pg_value *values, kvpay_pg_priced *out) {
  kvpay_pg::clear_priced(*out);
  return kvpay_pg::guarded(*out, [&] {
    kvpay::cli::ClaimRecords records;
    if (const std::string problem = kvpay_pg::place_claim(values, records); !problem.empty()) {
      kvpay_pg::copy_error(*out, problem);
      return 0;
    }
    kvpay_pg::put_figures(kvpay::cli::price_claim(records), *out);
    return 0;
  });
}
