/*
 * Builds the list of scenarios for a run from a CSV file and a list of changes shared by all of
 * them. run_scenarios checks the shared changes, has read_scenarios load the file within a size
 * limit, and puts them in front of each scenario's own. scenarios_from_text does the parsing: it
 * cuts the text into rows, checks the header, then checks and adds one scenario per row. The first
 * problem found ends the work and is returned as text.
 */
#include "price/scenarios_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/csv.h"
#include "common/messages.h"

namespace kvpay::cli {
namespace {

constexpr std::string_view kScenarioColumn = "scenario";
// A scenario file is a short list; more than this is no such file.
constexpr std::size_t kMostBytes = 16 << 20;

// The rows of text, each with the line it starts on: cut at line feeds
// outside quotes, a CR before its line feed left off.
struct TextRow {
  std::size_t line;
  std::string_view text;
};

std::vector<TextRow> rows_of(std::string_view text) {
  std::vector<TextRow> rows;
  CsvState state = CsvState::field_start;
  std::size_t start = 0, line = 1, start_line = 1;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && !csv_step(state, text[i])) {
      // A line feed inside quotes does not end the row but still counts, so later rows report
      // their true line.
      if (text[i] == '\n') ++line;
      continue;
    }
    std::string_view row = text.substr(start, i - start);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (!row.empty() || !end) rows.push_back({start_line, row});
    start = i + 1;
    start_line = ++line;
  }
  return rows;
}

bool blank(std::string_view value) {
  return value.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

// On a problem the scenarios of the rows before it may still be in the list, so use it only when
// the result is empty.
std::string scenarios_from_text(const std::string& name, std::string_view text,
                                std::vector<Scenario>& scenarios) {
  scenarios.clear();
  // The UTF-8 byte order mark; left in place it would be read as part of the first column's name,
  // and the check for scenario would fail.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<TextRow> rows = rows_of(text);
  std::erase_if(rows, [](const TextRow& row) { return blank(row.text); });
  const auto at = [&name](std::size_t line) { return name + ":" + std::to_string(line) + ": "; };
  if (rows.empty())
    return name + ": empty; its first line names the columns: scenario, then claim columns";

  std::vector<std::string> header;
  if (std::string problem = split_csv_row(rows[0].text, header); !problem.empty())
    return at(rows[0].line) + problem;
  if (header[0] != kScenarioColumn)
    return at(rows[0].line) + "the first column is " + quoted(std::string_view(header[0])) +
           ", not scenario" + did_you_mean(header[0], {kScenarioColumn});
  for (std::size_t i = 1; i < header.size(); ++i) {
    if (std::string problem = unknown_column(header[i]); !problem.empty())
      return at(rows[0].line) + problem;
    for (std::size_t k = 0; k < i; ++k)
      if (header[k] == header[i])
        return at(rows[0].line) + "column " + quoted(std::string_view(header[i])) +
               " appears twice";
  }
  if (rows.size() == 1) return at(rows[0].line) + "no scenario under the header";
  // The header is not counted. With 1001 scenarios, rows[1001] is the first one over the limit,
  // and its line is reported.
  if (rows.size() - 1 > kMostScenarios)
    return at(rows[kMostScenarios + 1].line) + "more than " + std::to_string(kMostScenarios) +
           " scenarios";

  std::vector<std::string> fields;
  std::vector<std::size_t> lines;  // of each scenario
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string here = at(rows[r].line);
    if (std::string problem = split_csv_row(rows[r].text, fields); !problem.empty())
      return here + problem;
    if (fields.size() != header.size())
      return here + std::to_string(fields.size()) + " fields, but the header has " +
             std::to_string(header.size());
    if (blank(fields[0])) return here + "no name in the scenario column";
    Scenario scenario{fields[0], {}};
    for (std::size_t s = 0; s < scenarios.size(); ++s)
      if (scenarios[s].name == scenario.name)
        return here + "scenario " + quoted(std::string_view(scenario.name)) +
               " is listed twice (first on line " + std::to_string(lines[s]) + ")";
    // A blank value makes no change at all: the row older,70, under scenario,age,day_count yields
    // just age 70.
    for (std::size_t i = 1; i < fields.size(); ++i)
      if (!blank(fields[i])) scenario.changes.push_back({header[i], fields[i]});
    // Tried on an empty claim that is then dropped, so that a bad change is reported with its line
    // and scenario.
    ClaimRow blanks;
    if (std::string problem = apply_changes(scenario.changes, blanks); !problem.empty())
      return here + "scenario " + quoted(std::string_view(scenario.name)) + ": " + problem;
    scenarios.push_back(std::move(scenario));
    lines.push_back(rows[r].line);
  }
  return {};
}

std::string read_scenarios(const std::string& path, std::vector<Scenario>& scenarios) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": " + std::strerror(errno);
  std::string text;
  char chunk[1 << 16];
  // The last chunk may be short, which fails the stream but still leaves bytes to append; the next
  // read then gets none. Past the limit reading stops, so at most one chunk of 65536 bytes over it
  // is held.
  while (text.size() <= kMostBytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return path + ": " + std::strerror(errno);
  if (text.size() > kMostBytes)
    return path + ": larger than " + std::to_string(kMostBytes) + " bytes; no list of scenarios";
  return scenarios_from_text(path, text, scenarios);
}

std::string run_scenarios(const std::vector<ClaimChange>& sets, const std::string& file,
                          std::vector<Scenario>& scenarios) {
  scenarios.clear();
  if (const std::string problem = check_changes(sets); !problem.empty())
    return usage_message("price", problem);
  if (file == "-") return usage_message("price", "--scenarios needs a file, not standard input");
  if (file.empty()) {
    if (!sets.empty()) scenarios.push_back({{}, sets});
    return {};
  }
  if (const std::string problem = read_scenarios(file, scenarios); !problem.empty())
    return "kvpay: " + problem + "\n";
  // A scenario with no changes of its own, such as a base row of blanks, gets the shared ones too.
  for (Scenario& scenario : scenarios)
    scenario.changes.insert(scenario.changes.begin(), sets.begin(), sets.end());
  return {};
}

}  // namespace kvpay::cli
