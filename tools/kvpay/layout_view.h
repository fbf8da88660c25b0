// The tool's view of the record layouts, built from the description that the
// library exports: which fields a claim row supplies, which fields a priced
// row reports, and under which column names. The tool holds no offset,
// width or scale of its own.
#pragma once

#include <string_view>
#include <vector>

#include "kvpay/kvpay.h"

namespace kvpay::cli {

struct LayoutView {
  // Fields the host supplies (ClaimRecord, ProviderRecord, WageIndexRecord),
  // in description order; their columns are the names of a claim row.
  std::vector<const kvpay_field*> inputs;
  // Fields a call reports besides ReturnCode (ResultRecord and
  // PaymentRecord), in description order.
  std::vector<const kvpay_field*> outputs;
  // ReturnCode: read and written by the call.
  const kvpay_field* return_code = nullptr;

  // Index into inputs of the field with this column name, or -1.
  int input_index(std::string_view column) const;
};

// The layout, built once from kvpay_field_at().
const LayoutView& layout();

// Column of the optional claim identifier, passed through unchanged.
inline constexpr std::string_view kIdColumn = "id";

// Field helpers read from the description.
inline bool is_code_list(const kvpay_field& f) { return f.entries > 1; }
inline int entry_width(const kvpay_field& f) { return f.width / f.entries; }
inline bool is_digits(const kvpay_field& f) {
  return f.kind == KVPAY_DIGITS || f.kind == KVPAY_SIGNED_DIGITS;
}
// Dates are the 8-character text fields named after a date.
bool is_date(const kvpay_field& f);

}  // namespace kvpay::cli
