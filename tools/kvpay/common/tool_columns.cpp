/*
 * Holds the fixed list of the tool's own columns with their descriptions, built on the first call
 * and shared by later callers.
 */
#include "common/tool_columns.h"

#include "common/layout_view.h"

namespace kvpay::cli {

const std::vector<ToolColumn>& tool_columns() {
  static const std::vector<ToolColumn> columns{
      {kIdColumn, "the claim's identifier, optional, copied unchanged into its priced row"},
      {"outcome", "the text of the return code"},
      {"error", "why the row could not be read; such a row holds no result"},
  };
  return columns;
}

}  // namespace kvpay::cli
