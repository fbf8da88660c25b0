#include "price/price_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "common/help_text.h"
#include "common/messages.h"
#include "input/input_open.h"
#include "output/left_as_it_was.h"
#include "output/output_sink.h"
#include "output/progress.h"
#include "output/stats_json.h"
#include "output/stop_signals.h"
#include "pipeline/batch_output.h"
#include "pipeline/batch_pricer.h"
#include "pipeline/ordered_pool.h"
#include "pipeline/price_stream.h"
#include "price/price_plan.h"
#include "price/scenario_pricer.h"
#include "price/scenario_stats.h"
#include "price/scenario_writer.h"

namespace kvpay::cli {
namespace {

std::string rows_text(std::uint64_t rows) {
  return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// The row messages shown: the first max of them; the others are counted.
class RowMessages {
 public:
  explicit RowMessages(std::uint64_t max) : max_(max) {}
  // Of the lines text holds, rows of them row messages (the rest notices,
  // which are always shown), what is to be shown.
  std::string_view shown(std::string_view text, std::uint64_t rows) {
    if (rows == 0) return text;
    const std::uint64_t room = max_ - shown_;
    if (rows <= room) {
      shown_ += rows;
      return text;
    }
    std::size_t end = 0;
    for (std::uint64_t i = 0; i < room; ++i) end = text.find('\n', end) + 1;
    shown_ = max_;
    hidden_ += rows - room;
    return text.substr(0, end);
  }
  // "kvpay: 12 more row messages not shown (--max-messages)\n", or "".
  std::string rest() const {
    if (hidden_ == 0) return {};
    return "kvpay: " + std::to_string(hidden_) +
           (hidden_ == 1 ? " more row message" : " more row messages") +
           " not shown (--max-messages)\n";
  }

 private:
  std::uint64_t max_;
  std::uint64_t shown_ = 0;
  std::uint64_t hidden_ = 0;
};

// Of rows that end at row_ends, those wholly within the first bytes.
std::uint64_t rows_ended_by(const std::vector<std::size_t>& row_ends, std::size_t bytes) {
  return static_cast<std::uint64_t>(std::upper_bound(row_ends.begin(), row_ends.end(), bytes) -
                                    row_ends.begin());
}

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

constexpr std::string_view kHelpFooter =
    "\nExit status: 0 every row priced (a rejected claim is priced), 1 some rows\n"
    "could not be read (each has an error in the output and a message on stderr),\n"
    "2 usage error, unreadable input or unwritable output.\n\n"
    "Example: kvpay price examples/claims.csv -o priced.csv\n"
    "Example: kvpay price --keep age,day_count --columns id,return_code,total_payment "
    "examples/claims.csv";

}  // namespace

std::string price_help() { return command_help(kHelpFooter, true); }

int price_command(const PriceOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  PricePlan plan;
  if (const std::string problem = plan_price_run(options, plan); !problem.empty()) {
    to_stderr(problem);
    return 2;
  }
  const std::vector<std::string>& inputs = plan.inputs;
  const std::vector<Scenario>& scenarios = plan.scenarios;
  const bool named = plan.named;

  watch_stop_signals();
  stop_signals_rows(0);
  std::string error;
  std::unique_ptr<OutputSink> sink = OutputSink::open(options.output, error, options.compress);
  if (!sink) {
    to_stderr("kvpay: " + error + "\n");
    return 2;
  }
  // The files beside the output are opened before any row is priced too, so
  // that one that cannot be written stops the run before it starts.
  std::unique_ptr<OutputSink> unread_sink;
  std::unique_ptr<OutputSink> stats_sink;
  for (const auto& [path, opened] :
       {std::pair{&options.errors, &unread_sink}, std::pair{&options.stats_json, &stats_sink}}) {
    if (path->empty()) continue;
    *opened = OutputSink::open(*path, error);
    if (!*opened) {
      to_stderr("kvpay: " + error + "\n");
      return 2;
    }
  }
  std::string unread_header;  // the CSV header last written to unread_sink

  std::atomic<bool> input_failed = false;  // also set by the thread that delivers
  bool opened_any = false;
  std::size_t next = 0;
  OpenInput current;
  // Opens the next readable input; passes each failure, and the notice of
  // the columns an input lacks, to report.
  auto open_next = [&](auto&& report) {
    while (next < inputs.size()) {
      std::string problem;
      const std::string& path = inputs[next++];
      if (open_input(path, options.input_format, current, problem, claim_columns(),
                     csv_delimiter_for(path, options.delimiter), options.input_coding)) {
        opened_any = true;
        // A notice, not a failure: said in the input's place among the messages.
        if (const std::string lacking = missing_columns_notice(*current.file); !lacking.empty())
          report("kvpay: " + lacking + "\n");
        return true;
      }
      input_failed = true;
      report("kvpay: " + problem + "\n");
    }
    return false;
  };

  // Until the first input is open nothing else writes to stderr, so its
  // failures go there at once; later ones travel through the pool, in order.
  bool have_input = open_next([](const std::string& text) { to_stderr(text); });
  // --output-format, else the extension of -o's file, else the first input's.
  std::optional<Format> by_output_name;
  if (options.output != "-") by_output_name = format_from_path(options.output);
  const Format out_format = options.output_format ? *options.output_format
                            : by_output_name      ? *by_output_name
                            : have_input          ? current.file->format
                                         : format_from_path(inputs.front()).value_or(Format::csv);
  if (const std::string problem = output_format_problem(options, named, out_format);
      !problem.empty()) {
    to_stderr(problem);
    return 2;
  }
  // Records go out as the records inputs are kept unless told otherwise.
  const RecordsCoding in_coding = have_input && current.file->format == Format::records
                                      ? current.file->coding
                                      : RecordsCoding{};
  const RecordsCoding out_coding{options.output_framing.value_or(in_coding.framing),
                                 options.output_encoding.value_or(in_coding.encoding)};
  const std::unique_ptr<RowWriter> writer = out_format == Format::records
                                                ? make_records_writer(out_coding)
                                            : plan.choice ? make_writer(out_format, *plan.choice)
                                            : named ? std::make_unique<ScenarioWriter>(out_format)
                                                    : make_writer(out_format);
  if (have_input) {
    std::string head;
    writer->begin(head);
    sink->write(head);
  }
  // Each batch written by its worker where a regular file allows, else in order.
  BatchOutput batch_output(*sink);

  const std::size_t threads = worker_count(options.jobs);
  std::vector<std::unique_ptr<BatchPricer>> pricers;
  std::vector<std::unique_ptr<ScenarioPricer>> scenario_pricers;
  for (std::size_t i = 0; i < threads; ++i) {
    if (scenarios.empty())
      pricers.push_back(
          std::make_unique<BatchPricer>(*writer, unread_sink != nullptr, options.kept));
    else
      scenario_pricers.push_back(std::make_unique<ScenarioPricer>(
          *writer, scenarios, named, unread_sink != nullptr, options.kept));
  }
  std::vector<PaymentTally> scenario_tallies(named ? scenarios.size() : 0);

  Tally tally;
  RowMessages row_messages(options.max_messages);
  std::uint64_t rows_written = 0;
  Progress progress(!options.quiet && ::isatty(STDERR_FILENO), plan.total_bytes);
  StreamHooks hooks;
  hooks.price = [&](std::size_t worker, PriceJob& job, PriceResult& result) {
    if (scenarios.empty())
      pricers[worker]->run(job, result);
    else
      scenario_pricers[worker]->run(job, result);
    batch_output.priced(job.sequence, result);
  };
  hooks.deliver = [&](PriceResult& result) {
    if (!result.messages.empty()) {
      progress.clear();
      to_stderr(row_messages.shown(result.messages, result.tally.errors));
    }
    if (!result.input_error.empty()) {
      input_failed = true;
      progress.clear();
      to_stderr("kvpay: " + result.input_error + "\n");
    }
    tally.add(result.tally);
    for (std::size_t s = 0; s < result.scenarios.size(); ++s)
      scenario_tallies[s].add(result.scenarios[s]);
    if (!result.unread.empty()) {
      // Each CSV input's rows under its own header, so they can be priced again.
      if (!result.unread_header.empty() && result.unread_header != unread_header) {
        unread_header = result.unread_header;
        if (!unread_sink->write(unread_header + "\n")) return false;
      }
      if (!unread_sink->write(result.unread)) return false;
    }
    // Counted as they go to the output, so that a signal that comes while
    // they are written reports them too.
    stop_signals_rows(rows_written + result.tally.rows);
    if (!batch_output.deliver(result)) {
      rows_written += rows_ended_by(result.row_ends, batch_output.last_written());
      return false;
    }
    rows_written += result.tally.rows;
    progress.update(tally.rows, result.bytes_done);
    return true;
  };
  hooks.open_next = [&](OpenInput&, const StreamNotice& notice) { return open_next(notice); };
  if (have_input &&
      price_stream(current, hooks, {threads, job_rows_for(scenarios.size())}).read_failed)
    input_failed = true;
  progress.clear();
  to_stderr(row_messages.rest());

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The files given are replaced only by a run that read every input and
  // wrote every row: --errors and --stats-json first, so that the output is
  // replaced only when they are safe too.
  OutputSink* const files[] = {unread_sink.get(), stats_sink.get(), sink.get()};
  OutputSink* failed = nullptr;
  for (OutputSink* file : files)
    if (file != nullptr && !file->error().empty() && failed == nullptr) failed = file;
  if (failed == nullptr && !input_failed && !sink->closed_by_reader()) {
    if (stats_sink)
      stats_sink->write(
          stats_json(tally, seconds, named ? scenarios_json(scenarios, scenario_tallies) : ""));
    for (OutputSink* file : files)
      if (file != nullptr && failed == nullptr && !file->close()) failed = file;
  }
  const std::string left = left_as_they_were({sink.get(), unread_sink.get(), stats_sink.get()});
  if (failed != nullptr) {
    to_stderr("kvpay: " + failed->error() + "\n" + stopped_message(rows_written, left));
    return 2;
  }
  // A reader that stopped reading (a broken pipe) ends the run normally.
  if (!options.quiet && sink->closed_by_reader())
    to_stderr("kvpay: output closed after " + rows_text(rows_written) +
              (left.empty() ? std::string() : "; " + left) + "\n");
  // No input could be read at all: the messages above say why, and a
  // summary of nothing would read as a run.
  // The summary is for a reader at a terminal, or asked for with --stats.
  const bool on_terminal = ::isatty(STDERR_FILENO) != 0;
  if (!options.quiet && opened_any && (options.stats || on_terminal))
    to_stderr("kvpay: " + summary(tally, seconds, on_terminal) + "\n" +
              (named ? scenario_summaries(scenarios, scenario_tallies, on_terminal) : ""));
  if (input_failed) {
    if (!left.empty())
      to_stderr("kvpay: " + left + ": an input could not be read" +
                (sink->replaces()
                     ? " (" + rows_text(rows_written) + " written to a temporary file, now removed)"
                     : std::string()) +
                "\n");
    return 2;
  }
  return tally.errors > 0 ? 1 : 0;
}

}  // namespace kvpay::cli
