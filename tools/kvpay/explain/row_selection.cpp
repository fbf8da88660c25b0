/*
 * Matches requests against an input in a single pass. Each request has a slot, numbered in the
 * order rows, lines, ids, and three multimaps lead from a row number, line or id to the slots
 * still waiting for it. A matching row fills its slots and its keys are removed; reading ends when
 * no slot waits or the input runs out.
 */
#include "explain/row_selection.h"

#include <map>

#include "common/messages.h"

namespace kvpay::cli {

Selection select_rows(OpenInput& input, const RowRequest& request) {
  Selection selection;
  const std::size_t wanted = request.size();
  selection.rows.resize(wanted);
  // Which requests each row number, line and id answers.
  std::multimap<std::uint64_t, std::size_t> by_number, by_line;
  std::multimap<std::string, std::size_t, std::less<>> by_id;
  std::size_t at = 0;
  if (request.rows.empty() && request.lines.empty() && request.ids.empty()) by_number.emplace(1, 0);
  for (std::uint64_t number : request.rows) by_number.emplace(number, at++);
  for (std::uint64_t line : request.lines) by_line.emplace(line, at++);
  for (const std::string& id : request.ids) by_id.emplace(id, at++);

  const InputFile& file = *input.file;
  ClaimReader reader;
  ClaimRow row;
  RowBatch batch;
  std::size_t found = 0;
  while (found < wanted && input.framer->next_row(batch)) {
    const std::uint64_t number = ++selection.rows_read;
    const RawRow& raw = batch.rows.front();
    const auto numbered = by_number.equal_range(number);
    const auto lined = by_line.equal_range(raw.line);
    // While an id is still wanted, each row has to be read to learn its id. Otherwise a row that
    // matches no number or line is passed over without being parsed into a claim.
    if (numbered.first == numbered.second && lined.first == lined.second && by_id.empty()) continue;
    const std::string_view text = batch.row_text(raw);
    std::vector<std::size_t> answered;
    for (auto it = numbered.first; it != numbered.second; ++it) answered.push_back(it->second);
    for (auto it = lined.first; it != lined.second; ++it) answered.push_back(it->second);
    by_number.erase(numbered.first, numbered.second);
    by_line.erase(lined.first, lined.second);
    if (!by_id.empty()) {
      (void)reader.read(file, text, raw, row);  // its id as written, whatever --set makes of it
      if (row.has_id) {
        const auto named = by_id.equal_range(row.id);
        for (auto it = named.first; it != named.second; ++it) answered.push_back(it->second);
        // Removing the id makes the first row that has it the answer; later rows with the same id
        // match nothing.
        by_id.erase(named.first, named.second);
      }
    }
    if (answered.empty()) continue;
    ClaimRow changed;
    const bool readable = read_changed_row(file, text, raw, request.changes, changed);
    // Row 3 asked for twice, or by number and by id, fills both slots from this one reading.
    for (std::size_t i : answered) selection.rows[i] = SelectedRow{true, readable, number, changed};
    found += answered.size();
  }
  return selection;
}

std::string not_found(const RowRequest& request, std::size_t i) {
  if (request.rows.empty() && request.lines.empty() && request.ids.empty()) return "no rows";
  if (i < request.rows.size()) return "no row " + std::to_string(request.rows[i]);
  // With 2 rows and 1 line asked for, i = 3 becomes 1 here and 0 below, which is the first id.
  i -= request.rows.size();
  if (i < request.lines.size()) return "no row starts on line " + std::to_string(request.lines[i]);
  i -= request.lines.size();
  return "no row with id " + quoted(std::string_view(request.ids[i]));
}

std::string row_place(std::uint64_t number, std::uint64_t line) {
  return "row " + std::to_string(number) + " (line " + std::to_string(line) + ")";
}

}  // namespace kvpay::cli
