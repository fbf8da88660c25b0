#include "price/price_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "common/help_text.h"
#include "common/messages.h"
#include "input/input_open.h"
#include "output/output_sink.h"
#include "output/progress.h"
#include "output/stop_signals.h"
#include "pipeline/batch_output.h"
#include "pipeline/batch_pricer.h"
#include "pipeline/ordered_pool.h"
#include "pipeline/price_stream.h"
#include "price/price_plan.h"
#include "price/row_messages.h"
#include "price/run_files.h"
#include "price/scenario_pricer.h"
#include "price/scenario_writer.h"

namespace kvpay::cli {
namespace {

// Of rows that end at row_ends, those wholly within the first bytes.
std::uint64_t rows_ended_by(const std::vector<std::size_t>& row_ends, std::size_t bytes) {
  return static_cast<std::uint64_t>(std::upper_bound(row_ends.begin(), row_ends.end(), bytes) -
                                    row_ends.begin());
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
  RunFiles files;
  if (const std::string problem = open_run_files(options, files); !problem.empty()) {
    to_stderr(problem);
    return 2;
  }
  OutputSink& sink = *files.output;
  OutputSink* const unread_sink = files.unread.get();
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
    sink.write(head);
  }
  // Each batch written by its worker where a regular file allows, else in order.
  // Rows are counted for a signal's message as they go to the output, so
  // that one that comes while they are written reports them too.
  BatchOutput batch_output(sink, stop_signals_add_rows);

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
  RunOutcome outcome;
  Tally& tally = outcome.tally;
  std::vector<PaymentTally>& scenario_tallies = outcome.scenario_tallies;
  scenario_tallies.resize(named ? scenarios.size() : 0);
  std::uint64_t& rows_written = outcome.rows_written;
  RowMessages row_messages(options.max_messages);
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

  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.input_failed = input_failed;
  outcome.opened_any = opened_any;
  return finish_run(options, plan, files, outcome);
}

}  // namespace kvpay::cli
