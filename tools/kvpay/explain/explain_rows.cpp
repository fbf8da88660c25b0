/*
 * Prices the selected claims and builds the command's whole output as one string. explain_rows
 * passes each readable row to explain_one, which either sweeps it or prices it with a trace and
 * renders that, and joined puts the pieces together. explain_blanks takes the same path for a
 * single claim made from the changes alone.
 */
#include "explain/explain_rows.h"

#include <vector>

#include "common/messages.h"
#include "explain/explain_render.h"
#include "explain/sweep_prices.h"
#include "explain/trace_collector.h"
#include "output/output_sink.h"

namespace kvpay::cli {
namespace {

// One claim priced at every value of the sweep.
std::string sweep_one(const ExplainOptions& options, const ClaimRow& row) {
  const SweepValues& sweep = *options.sweep;
  const std::vector<CallRecords> calls = price_sweep(row.records, sweep);
  const std::string* id = row.has_id ? &row.id : nullptr;
  return options.json ? sweep_json(sweep, calls, id) : sweep_csv(sweep, calls, id);
}

// One claim priced with the observer and explained, or swept.
std::string explain_one(const ExplainOptions& options, Explained e, const ClaimRow& row) {
  if (options.sweep) return sweep_one(options, row);
  TraceCollector trace;
  const CallRecords call = price_claim(row.records, &trace);
  // The pointers set here reach into row, trace, call and options, so e can be rendered only while
  // these live; the text is built before the return.
  e.id = row.has_id ? &row.id : nullptr;
  e.steps = &trace.steps();
  e.call = &call;
  e.changes = &options.changes;
  return options.json ? explain_json(e) : explain_text(e);
}

std::string joined(const ExplainOptions& options, const std::vector<std::string>& parts) {
  // Decided by the rows asked for, not those found: with rows 3 and 9 asked for and only 3 found,
  // the JSON is still an array, of one document.
  const bool array =
      options.json && options.rows.size() + options.lines.size() + options.ids.size() > 1;
  std::string out = array ? "[\n" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A text explanation already ends its last line, so one more line feed leaves a blank line.
    if (i > 0) out += array ? ",\n" : "\n";
    out += parts[i];
    if (array) out.pop_back();  // the document's line end, before the comma
  }
  if (array) out += "\n]\n";
  return out;
}

}  // namespace

std::string explain_rows(const ExplainOptions& options, const Selection& selection,
                         const std::string& input_name, int& status) {
  std::vector<std::string> parts;
  for (const SelectedRow& s : selection.rows) {
    if (!s.found) continue;
    if (!s.readable) {
      to_stderr("kvpay: " + input_name + ": " + row_place(s.number, s.claim.line) +
                " could not be read: " + s.claim.error + "\n");
      status = 1;
      continue;
    }
    Explained e;
    e.input = input_name;
    e.line = s.claim.line;
    e.row = s.number;
    parts.push_back(explain_one(options, e, s.claim));
  }
  return joined(options, parts);
}

std::string explain_blanks(const ExplainOptions& options) {
  ClaimRow row;
  (void)apply_changes(options.changes, row);  // checked before
  Explained e;
  e.from_blanks = true;
  return explain_one(options, e, row);
}

}  // namespace kvpay::cli
