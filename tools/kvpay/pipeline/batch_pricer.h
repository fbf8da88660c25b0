// Prices one batch of rows: each row read, converted, priced through the
// library and formatted, with a message for each row that cannot be read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "input/block_framer.h"
#include "input/claim_reader.h"
#include "input/input_source.h"
#include "input/kept_reader.h"
#include "input/row_framer.h"
#include "output/output.h"
#include "output/payment_sums.h"
#include "output/tally.h"

namespace kvpay::cli {

struct PriceJob {
  std::shared_ptr<const InputFile> file;  // null for a notice only
  RowBatch batch;
  // When set, batch is empty and the worker frames it: the rows of block
  // number block.
  std::shared_ptr<BlockFramer> blocks;
  std::size_t block = 0;
  std::string notice;  // a message to show at this place of the run
  // An input whose blocks were all submitted before this job: once the
  // results before it are delivered, every read of it is done, and
  // InputSource::changed_since_open says whether it changed meanwhile.
  std::shared_ptr<const InputSource> read_whole;
  std::uint64_t bytes_done = 0;  // of all inputs, for the progress line
  std::size_t sequence = 0;      // its place among the jobs, set by the pool
};

struct PriceResult {
  std::string output;
  // Where each row of output ends: the rows wholly written when a write
  // stops part way.
  std::vector<std::size_t> row_ends;
  std::string messages;  // for stderr, one line each
  // With keep_unread: each row that could not be read, as written, one a
  // line; and, when there is any, the CSV header of its input ("" for other
  // formats).
  std::string unread;
  std::string unread_header;
  Tally tally;
  // price --scenarios: the counts and sums of each scenario's rows, in the
  // order of the scenarios.
  std::vector<PaymentTally> scenarios;
  std::uint64_t bytes_done = 0;
  // A read error that ended the input after these rows, or "".
  std::string input_error;
  std::shared_ptr<const InputSource> read_whole;  // the job's, to check when delivered
  // Set when output was written where it belongs by the thread that priced
  // it: how many of its bytes went out (fewer than all when that failed).
  std::optional<std::size_t> written;
};

// Sets what result carries of job besides its rows (the notice, the place
// in the inputs) and empties the lists of its rows; returns whether the job
// has rows to price.
bool start_result(const PriceJob& job, PriceResult& result);

// What the message of a row too long to hold adds when the run keeps the
// rows that could not be read.
inline constexpr std::string_view kNotGivenBack =
    "; too long to be kept, it is not in the --errors file";

// One per worker thread.
class BatchPricer {
 public:
  // keep_unread: collect the rows that cannot be read in PriceResult::unread.
  // kept: the input columns each output row carries (indexes into
  // layout().inputs), for a writer of chosen columns.
  explicit BatchPricer(const RowWriter& writer, bool keep_unread = false,
                       const std::vector<std::size_t>& kept = {})
      : writer_(writer), keep_unread_(keep_unread), kept_(kept_reader(kept)) {}
  void run(const PriceJob& job, PriceResult& result);

 private:
  // Made in place rather than emplaced afterwards: GCC's sanitizer builds
  // take the reset of the empty optional before an emplace for a read of
  // uninitialised memory.
  static std::optional<KeptReader> kept_reader(const std::vector<std::size_t>& kept) {
    if (kept.empty()) return std::nullopt;
    return std::optional<KeptReader>(std::in_place, kept);
  }

  const RowWriter& writer_;
  bool keep_unread_;
  ClaimReader reader_;
  ClaimRow row_;
  std::optional<KeptReader> kept_;
  std::vector<KeptValue> kept_values_;
};

}  // namespace kvpay::cli
