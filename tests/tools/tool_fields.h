// Fields of the layout description by column name, for the tool's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/layout_view.h"
#include "common/pricing.h"

namespace kvpay::cli::test {

inline const kvpay_field& input_field(std::string_view column) {
  const LayoutView& view = layout();
  const int i = view.input_index(column);
  if (i < 0) throw std::runtime_error("no input column " + std::string(column));
  return *view.inputs[static_cast<std::size_t>(i)];
}

// The bytes of an input field in records.
inline std::string field_text(ClaimRecords& records, std::string_view column) {
  const kvpay_field& f = input_field(column);
  return std::string(records.record(f.record_id) + f.offset, static_cast<std::size_t>(f.width));
}

}  // namespace kvpay::cli::test
