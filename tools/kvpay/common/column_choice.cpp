#include "common/column_choice.h"

#include <algorithm>

#include "common/layout_view.h"
#include "common/messages.h"

namespace kvpay::cli {
namespace {

// The names of a list separated by commas, blanks around each dropped.
std::vector<std::string_view> names_of(std::string_view list) {
  std::vector<std::string_view> names;
  for (;;) {
    const std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    const auto first = name.find_first_not_of(' ');
    name = first == std::string_view::npos
               ? std::string_view()
               : name.substr(first, name.find_last_not_of(' ') - first + 1);
    names.push_back(name);
    if (comma == std::string_view::npos) return names;
    list.remove_prefix(comma + 1);
  }
}

// Every name of list that find() knows, in order, into chosen; returns ""
// or the problem naming each unknown, empty or repeated one: "no WHAT
// 'x', 'y' (HINT)". A name refused (of those find() does not know) is said
// to be so with its reason instead.
template <class Found, class Find>
std::string choose(std::string_view list, std::string_view what, std::string_view hint,
                   std::vector<Found>& chosen, Find&& find, std::string_view refused = {},
                   std::string_view reason = {}) {
  chosen.clear();
  std::string unknown, repeated;
  bool empty = false, was_refused = false;
  std::vector<std::string_view> seen;
  for (std::string_view name : names_of(list)) {
    if (name.empty()) {
      empty = true;
      continue;
    }
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      repeated += (repeated.empty() ? "" : ", ") + quoted(name);
      continue;
    }
    seen.push_back(name);
    Found found;
    if (!refused.empty() && name == refused)
      was_refused = true;
    else if (find(name, found))
      chosen.push_back(found);
    else
      unknown += (unknown.empty() ? "" : ", ") + quoted(name);
  }
  std::string problem;
  auto add = [&](const std::string& text) { problem += (problem.empty() ? "" : "; ") + text; };
  if (!unknown.empty())
    add("no " + std::string(what) + " " + unknown + " (" + std::string(hint) + ")");
  if (was_refused) add(quoted(refused) + " " + std::string(reason));
  if (!repeated.empty()) add(repeated + " given twice");
  if (empty) add("an empty name (two commas together, or one at an end)");
  return problem;
}

bool is_output_column(std::string_view name) {
  const LayoutView& view = layout();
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
      return kept_names[column.index];
  }
  return {};
}

std::string choose_columns(std::string_view list, std::vector<OutputColumn>& columns) {
  const std::vector<OutputColumn> all = default_columns();
  return choose(list, "output column", "kvpay columns lists them", columns,
                [&](std::string_view name, OutputColumn& found) {
                  const auto at = std::find_if(all.begin(), all.end(), [&](const OutputColumn& c) {
                    return column_name(c, {}) == name;
                  });
                  if (at == all.end()) return false;
                  found = *at;
                  return true;
                });
}

std::string choose_kept(std::string_view list, std::vector<std::size_t>& inputs) {
  if (list == "all") {
    inputs.clear();
    for (std::size_t i = 0; i < layout().inputs.size(); ++i) inputs.push_back(i);
    return {};
  }
  return choose(
      list, "claim column", "kvpay columns lists them", inputs,
      [](std::string_view name, std::size_t& found) {
        const int index = layout().input_index(name);
        if (index < 0) return false;
        found = static_cast<std::size_t>(index);
        return true;
      },
      kIdColumn, "is a column of the output rows themselves (--columns chooses it)");
}

std::vector<OutputColumn> with_kept(std::vector<OutputColumn> columns, std::size_t kept) {
  const auto id = std::find(columns.begin(), columns.end(), OutputColumn{OutputColumn::Kind::id});
  const auto at = id == columns.end() ? columns.begin() : id + 1;
  std::vector<OutputColumn> inserted;
  for (std::size_t i = 0; i < kept; ++i) inserted.push_back({OutputColumn::Kind::kept, i});
  columns.insert(at, inserted.begin(), inserted.end());
  return columns;
}

std::string kept_column_name(std::size_t input) {
  const std::string_view name = layout().inputs[input]->column;
  return is_output_column(name) ? "input_" + std::string(name) : std::string(name);
}

}  // namespace kvpay::cli
