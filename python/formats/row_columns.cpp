// kvpay_formats_row_columns: the columns of a priced row for a choice of
// kept and output columns, by the tool's own reading of --keep and --columns.
#include <string>
#include <string_view>
#include <vector>

#include "common/column_choice.h"
#include "common/layout_view.h"
#include "formats/abi_support.h"
#include "formats/kvpay_formats.h"

namespace kvpay::cli {
namespace {

// "option: problem", handed over with status 1.
int refuse(std::string_view option, const std::string& problem, char** output) {
  std::string message(option);
  message += ": ";
  message += problem;
  return hand_over(1, message, output, nullptr);
}

int row_columns(const char* keep, const char* columns, char** output) {
  std::vector<std::size_t> kept;
  if (keep != nullptr) {
    if (std::string problem = choose_kept(keep, kept); !problem.empty())
      return refuse("keep", problem, output);
  }
  std::vector<OutputColumn> chosen = default_columns();
  if (columns != nullptr) {
    if (std::string problem = choose_columns(columns, chosen); !problem.empty())
      return refuse("columns", problem, output);
  }
  std::vector<std::string> kept_names;
  for (std::size_t input : kept) kept_names.push_back(kept_column_name(input));
  std::string text;
  for (const OutputColumn& column : with_kept(std::move(chosen), kept.size())) {
    text += column_name(column, kept_names);
    if (column.kind == OutputColumn::Kind::kept)
      (text += '\t') += layout().inputs[kept[column.index]]->column;
    text += "\n";
  }
  return hand_over(0, text, output, nullptr);
}

}  // namespace
}  // namespace kvpay::cli

extern "C" int kvpay_formats_row_columns(const char* keep, const char* columns, char** output) {
  if (output == nullptr) return -1;
  *output = nullptr;
  try {
    return kvpay::cli::row_columns(keep, columns, output);
  } catch (...) {
    return -2;  // std::bad_alloc: nothing else is thrown
  }
}
