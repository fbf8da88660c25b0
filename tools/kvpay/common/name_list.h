// Lists of names given to an option, separated by commas (--keep, --columns,
// compare --fields): read, checked and reported on by one rule.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"

namespace kvpay::cli {

// The names of a list separated by commas, blanks around each dropped.
inline std::vector<std::string_view> names_of(std::string_view list) {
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

// Every name of list that find(name, found) knows, in order, into chosen;
// returns "" or the problem naming each unknown, empty or repeated one: "no
// WHAT 'x', 'y' (HINT)". A name refused (of those find() does not know) is
// said to be so with its reason instead.
template <class Found, class Find>
std::string choose_names(std::string_view list, std::string_view what, std::string_view hint,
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

}  // namespace kvpay::cli
