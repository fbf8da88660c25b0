#include "price/run_files.h"

#include <unistd.h>

#include <initializer_list>
#include <utility>

#include "common/messages.h"
#include "output/left_as_it_was.h"
#include "output/stats_json.h"
#include "price/scenario_stats.h"

namespace kvpay::cli {
namespace {

// "out.csv and errors.csv left as they were", of the sinks whose files the
// run has not replaced; "" when there are none.
std::string left_as_they_were(std::initializer_list<const OutputSink*> sinks) {
  std::vector<const char*> names;
  for (const OutputSink* sink : sinks)
    if (sink != nullptr && sink->left_as_it_was()) names.push_back(sink->name().c_str());
  std::string text;
  if (!names.empty())
    add_left_as_it_was(names.data(), names.size(), [&text](const char* s) { text += s; });
  return text;
}

// The last line of a run that a write error stopped.
std::string stopped_message(std::uint64_t rows, const std::string& left) {
  return "kvpay: stopped after writing " + rows_text(rows) +
         (left.empty() ? std::string() : "; " + left) + "\n";
}

}  // namespace

std::string rows_text(std::uint64_t rows) {
  return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

std::string open_run_files(const PriceOptions& options, RunFiles& files) {
  std::string error;
  files.output = OutputSink::open(options.output, error, options.compress);
  if (!files.output) return "kvpay: " + error + "\n";
  // The files beside the output are opened before any row is priced too, so
  // that one that cannot be written stops the run before it starts.
  for (const auto& [path, opened] :
       {std::pair{&options.errors, &files.unread}, std::pair{&options.stats_json, &files.stats}}) {
    if (path->empty()) continue;
    *opened = OutputSink::open(*path, error);
    if (!*opened) return "kvpay: " + error + "\n";
  }
  return {};
}

int finish_run(const PriceOptions& options, const PricePlan& plan, RunFiles& files,
               const RunOutcome& outcome) {
  OutputSink& sink = *files.output;
  const bool named = plan.named;
  // The files given are replaced only by a run that read every input and
  // wrote every row: --errors and --stats-json first, so that the output is
  // replaced only when they are safe too.
  OutputSink* const all[] = {files.unread.get(), files.stats.get(), &sink};
  OutputSink* failed = nullptr;
  for (OutputSink* file : all)
    if (file != nullptr && !file->error().empty() && failed == nullptr) failed = file;
  if (failed == nullptr && !outcome.input_failed && !sink.closed_by_reader()) {
    if (files.stats)
      files.stats->write(
          stats_json(outcome.tally, outcome.seconds,
                     named ? scenarios_json(plan.scenarios, outcome.scenario_tallies) : ""));
    for (OutputSink* file : all)
      if (file != nullptr && failed == nullptr && !file->close()) failed = file;
  }
  const std::string left = left_as_they_were({&sink, files.unread.get(), files.stats.get()});
  if (failed != nullptr) {
    to_stderr("kvpay: " + failed->error() + "\n" + stopped_message(outcome.rows_written, left));
    return 2;
  }
  // A reader that stopped reading (a broken pipe) ends the run normally.
  if (!options.quiet && sink.closed_by_reader())
    to_stderr("kvpay: output closed after " + rows_text(outcome.rows_written) +
              (left.empty() ? std::string() : "; " + left) + "\n");
  // No input could be read at all: the messages above say why, and a
  // summary of nothing would read as a run.
  // The summary is for a reader at a terminal, or asked for with --stats.
  const bool on_terminal = ::isatty(STDERR_FILENO) != 0;
  if (!options.quiet && outcome.opened_any && (options.stats || on_terminal))
    to_stderr(
        "kvpay: " + summary(outcome.tally, outcome.seconds, on_terminal) + "\n" +
        (named ? scenario_summaries(plan.scenarios, outcome.scenario_tallies, on_terminal) : ""));
  if (outcome.input_failed) {
    if (!left.empty())
      to_stderr("kvpay: " + left + ": an input could not be read" +
                (sink.replaces() ? " (" + rows_text(outcome.rows_written) +
                                       " written to a temporary file, now removed)"
                                 : std::string()) +
                "\n");
    return 2;
  }
  return outcome.tally.errors > 0 ? 1 : 0;
}

}  // namespace kvpay::cli
