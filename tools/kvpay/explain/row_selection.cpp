/*
 * Finds the requested rows in one forward pass and words the reason for those not found. Requests
 * are numbered with row numbers first and ids after them, and select_rows and not_found both rely
 * on that order.
 */
#include "explain/row_selection.h"

#include <map>

#include "common/messages.h"

namespace kvpay::cli {

Selection select_rows(OpenInput& input, const RowRequest& request) {
  Selection selection;
  const std::size_t wanted =
      request.rows.empty() && request.ids.empty() ? 1 : request.rows.size() + request.ids.size();
  // Slots start as not found. For rows 3 and 7 and id "a" there are three, with "a" in slot 2.
  selection.rows.resize(wanted);
  // Which requests each row number and id answers.
  std::multimap<std::uint64_t, std::size_t> by_number;
  // Multimaps, so a row number or id asked for twice fills both slots.
  std::multimap<std::string, std::size_t, std::less<>> by_id;
  if (request.rows.empty() && request.ids.empty()) by_number.emplace(1, 0);
  for (std::size_t i = 0; i < request.rows.size(); ++i) by_number.emplace(request.rows[i], i);
  for (std::size_t i = 0; i < request.ids.size(); ++i)
    by_id.emplace(request.ids[i], request.rows.size() + i);

  const InputFile& file = *input.file;
  ClaimReader reader;
  ClaimRow row;
  RowBatch batch;
  std::size_t found = 0;
  while (found < wanted && input.framer->next_row(batch)) {
    const std::uint64_t number = ++selection.rows_read;
    const auto numbered = by_number.equal_range(number);
    // The row is counted but not parsed, as nothing can match it.
    if (numbered.first == numbered.second && by_id.empty()) continue;
    const RawRow& raw = batch.rows.front();
    const bool readable = reader.read(file, batch.row_text(raw), raw, row);
    auto take = [&](std::size_t i) {
      SelectedRow& s = selection.rows[i];
      // Copies the claim, because row is reused for the next one.
      s = SelectedRow{true, readable, number, row};
      ++found;
    };
    for (auto it = numbered.first; it != numbered.second; ++it) take(it->second);
    by_number.erase(numbered.first, numbered.second);
    if (row.has_id) {
      const auto named = by_id.equal_range(row.id);
      for (auto it = named.first; it != named.second; ++it) take(it->second);
      // Dropping the id makes its first row the one that counts.
      by_id.erase(named.first, named.second);
    }
  }
  return selection;
}

std::string not_found(const RowRequest& request, std::size_t i) {
  if (request.rows.empty() && request.ids.empty()) return "no rows";
  if (i < request.rows.size()) return "no row " + std::to_string(request.rows[i]);
  return "no row with id " + quoted(std::string_view(request.ids[i - request.rows.size()]));
}

}  // namespace kvpay::cli
