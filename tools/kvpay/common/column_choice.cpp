/*
 * Turns the lists of columns chosen for a run into OutputColumn values and claim-column indexes,
 * and gives the names those have in a row. choose_columns looks names up in default_columns
 * through column_name, so the names it accepts are the ones column_name returns. For kept columns,
 * choose_kept yields indexes into the layout's inputs, with_kept places that many columns numbered
 * from 0, and column_name uses those numbers as positions in kept_names.
 */
#include "common/column_choice.h"

#include <algorithm>

#include "common/layout_view.h"
#include "common/messages.h"
#include "common/name_list.h"

namespace kvpay::cli {
namespace {

bool is_output_column(std::string_view name) {
  const LayoutView& view = layout();
  // name is a string_view, so this compares the characters, not the pointers.
  return std::any_of(view.outputs.begin(), view.outputs.end(),
                     [&](const kvpay_field* f) { return f->column == name; });
}

}  // namespace

std::vector<OutputColumn> default_columns() {
  std::vector<OutputColumn> columns{{OutputColumn::Kind::id},
                                    {OutputColumn::Kind::return_code},
                                    {OutputColumn::Kind::outcome},
                                    {OutputColumn::Kind::error}};
  for (std::size_t i = 0; i < layout().outputs.size(); ++i)
    columns.push_back({OutputColumn::Kind::field, i});
  return columns;
}

std::string column_name(const OutputColumn& column, const std::vector<std::string>& kept_names) {
  switch (column.kind) {
    case OutputColumn::Kind::id:
      return std::string(kIdColumn);
    case OutputColumn::Kind::return_code:
      return layout().return_code->column;
    case OutputColumn::Kind::outcome:
      return "outcome";
    case OutputColumn::Kind::error:
      return "error";
    case OutputColumn::Kind::field:
      return layout().outputs[column.index]->column;
    case OutputColumn::Kind::kept:
      // Not range-checked: kept_names needs an entry for every number that with_kept handed out.
      return kept_names[column.index];
  }
  return {};
}

std::string choose_columns(std::string_view list, std::vector<OutputColumn>& columns) {
  const std::vector<OutputColumn> all = default_columns();
  return choose_names(list, "output column", "kvpay columns lists them", columns,
                      [&](std::string_view name, OutputColumn& found) {
                        // An empty kept_names is enough here, as default_columns makes no kept
                        // column, the one kind that reads it.
                        const auto at = std::find_if(
                            all.begin(), all.end(),
                            [&](const OutputColumn& c) { return column_name(c, {}) == name; });
                        if (at == all.end()) return false;
                        found = *at;
                        return true;
                      });
}

std::string choose_kept(std::string_view list, std::vector<std::size_t>& inputs) {
  // Only the whole text "all" counts; "all,x" goes on to choose_names as two names. The clear
  // drops whatever the caller's vector held.
  if (list == "all") {
    inputs.clear();
    for (std::size_t i = 0; i < layout().inputs.size(); ++i) inputs.push_back(i);
    return {};
  }
  return choose_names(
      list, "claim column", "kvpay columns lists them", inputs,
      [](std::string_view name, std::size_t& found) {
        const int index = layout().input_index(name);
        // Tested before the cast, which would turn a negative index into a huge position.
        if (index < 0) return false;
        found = static_cast<std::size_t>(index);
        return true;
      },
      kIdColumn, "is a column of the output rows themselves (--columns chooses it)");
}

std::vector<OutputColumn> with_kept(std::vector<OutputColumn> columns, std::size_t kept) {
  // Equality compares index too; this finds id because default_columns leaves its index at 0, as
  // this value does.
  const auto id = std::find(columns.begin(), columns.end(), OutputColumn{OutputColumn::Kind::id});
  // With two kept columns, id, return_code becomes id, kept 0, kept 1, return_code; without id the
  // kept ones lead. The iterator holds only until columns changes, so the new entries are gathered
  // separately and inserted in one step.
  const auto at = id == columns.end() ? columns.begin() : id + 1;
  std::vector<OutputColumn> inserted;
  for (std::size_t i = 0; i < kept; ++i) inserted.push_back({OutputColumn::Kind::kept, i});
  columns.insert(at, inserted.begin(), inserted.end());
  return columns;
}

std::string kept_column_name(std::size_t input) {
  // input is an index into the claim columns, as choose_kept gives, not the kept position that
  // column_name takes.
  const std::string_view name = layout().inputs[input]->column;
  return is_output_column(name) ? "input_" + std::string(name) : std::string(name);
}

}  // namespace kvpay::cli
