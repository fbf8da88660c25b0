// The files a price run writes (the output, --errors, --stats-json): opened
// before any row is priced, and at the end replaced only by a run that read
// every input and wrote every row, with the run's last messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/output_sink.h"
#include "output/payment_sums.h"
#include "output/tally.h"
#include "price/price_plan.h"

namespace kvpay::cli {

struct RunFiles {
  std::unique_ptr<OutputSink> output;
  std::unique_ptr<OutputSink> unread;  // --errors; null without it
  std::unique_ptr<OutputSink> stats;   // --stats-json; null without it
};

// "" with files open, else the whole message for stderr.
std::string open_run_files(const PriceOptions& options, RunFiles& files);

// What a run that has priced every row it could saw.
struct RunOutcome {
  Tally tally;
  std::vector<PaymentTally> scenario_tallies;  // with --scenarios, in their order
  std::uint64_t rows_written = 0;
  bool input_failed = false;
  bool opened_any = false;  // some input could be read at all
  double seconds = 0;
};

// Closes the files (or leaves them as they were) and says so, with the
// summary; returns the exit status of price_command.
int finish_run(const PriceOptions& options, const PricePlan& plan, RunFiles& files,
               const RunOutcome& outcome);

// "12 rows", "1 row".
std::string rows_text(std::uint64_t rows);

}  // namespace kvpay::cli
