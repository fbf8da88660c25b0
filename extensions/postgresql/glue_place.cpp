// place_claim: each claim value placed into its field as the tool's readers
// place a value of its kind.
#include "glue_place.h"

#include <string_view>

#include "input/convert.h"
#include "input/input_row.h"

namespace {

using kvpay::cli::InputValue;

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

namespace kvpay_pg {

std::string place_claim(const kvpay_pg_value *values, kvpay::cli::ClaimRecords &records) {
  kvpay::cli::FieldPlacer::Bases bases;
  kvpay::cli::FieldPlacer::bases_of(records, bases);
  // The fields in the order of the claim columns, so that the first
  // problem is the one to_records reports.
  for (const kvpay::cli::FieldPlacer &placer : kvpay::cli::input_placers()) {
    const std::string problem = place(placer, values[placer.input()], bases);
    if (!problem.empty()) return std::string(placer.field().column) + ": " + problem;
  }
  return {};
}

}  // namespace kvpay_pg
