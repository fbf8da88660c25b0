// Prices one batch of rows: each row read, converted, priced through the
// library and formatted, with a message for each row that cannot be read.
#pragma once

#include <memory>
#include <string>

#include "common/messages.h"
#include "input/claim_reader.h"
#include "input/row_framer.h"
#include "output/output.h"
#include "output/tally.h"

namespace kvpay::cli {

struct PriceJob {
  std::shared_ptr<const InputFile> file;  // null for a notice only
  RowBatch batch;
  std::string notice;            // a message to show at this place of the run
  std::uint64_t bytes_done = 0;  // of all inputs, for the progress line
};

struct PriceResult {
  std::string output;
  std::string messages;  // for stderr, one line each
  Tally tally;
  std::uint64_t bytes_done = 0;
};

// One per worker thread.
class BatchPricer {
 public:
  explicit BatchPricer(const RowWriter& writer) : writer_(writer) {}
  void run(const PriceJob& job, PriceResult& result);

 private:
  const RowWriter& writer_;
  ClaimReader reader_;
  ClaimRow row_;
};

}  // namespace kvpay::cli
