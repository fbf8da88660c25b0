// Pairing by position: both files are cut into batches, and runs of as many
// rows of each are read and compared on the worker threads, in order.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/messages.h"
#include "compare/row_comparer.h"
#include "output/output_sink.h"
#include "output/progress.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

// Rows of one batch, from row `from` on.
struct Slice {
  std::shared_ptr<const RowBatch> batch;
  std::size_t from = 0;
};

// As many rows of each file, paired in order.
struct PairJob {
  Slice streamed;
  Slice other;
  std::size_t rows = 0;
  std::uint64_t first_row = 0;   // number of the first pair, from 1
  std::uint64_t bytes_done = 0;  // of the streamed file, for the progress line
};

struct PairResult {
  CompareReport report;
  std::string messages;  // for stderr, one line each
  std::uint64_t rows = 0;
  std::uint64_t bytes_done = 0;
};

// One input, batch by batch, handing out its rows in runs. A batch is
// shared by the jobs that hold its rows and freed after the last of them.
class RowCursor {
 public:
  explicit RowCursor(RowFramer& framer) : framer_(framer) {}

  // The rows left in the current batch, reading the next when it is used
  // up; 0 at the end of the input.
  std::size_t available() {
    while (!ended_ && (batch_ == nullptr || next_ == batch_->rows.size())) {
      auto batch = std::make_shared<RowBatch>();
      if (!framer_.next_batch(*batch, kBatchRows, kBatchBytes)) {
        ended_ = true;
        batch_.reset();
        break;
      }
      batch_ = std::move(batch);
      next_ = 0;
    }
    return ended_ ? 0 : batch_->rows.size() - next_;
  }

  Slice take(std::size_t n) {
    Slice slice{batch_, next_};
    next_ += n;
    return slice;
  }

  // Reads to the end, counting the rows left.
  std::uint64_t count_rest() {
    std::uint64_t n = 0;
    while (const std::size_t k = available()) {
      n += k;
      next_ += k;
    }
    return n;
  }

 private:
  RowFramer& framer_;
  std::shared_ptr<const RowBatch> batch_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

// Reads and compares the pairs of a job; one per worker thread.
class PairReader {
 public:
  PairReader(const InputFile& streamed, const InputFile& other, RowComparer& comparer)
      : streamed_(streamed), other_(other), comparer_(comparer) {}

  void run(const PairJob& job, PairResult& result) {
    result.rows = job.rows;
    result.bytes_done = job.bytes_done;
    const RowBatch& streamed = *job.streamed.batch;
    const RowBatch& other = *job.other.batch;
    for (std::size_t k = 0; k < job.rows; ++k) {
      const RawRow& raw_streamed = streamed.rows[job.streamed.from + k];
      const RawRow& raw_other = other.rows[job.other.from + k];
      const bool streamed_read =
          comparer_.read(streamed_, streamed.row_text(raw_streamed), raw_streamed);
      const bool other_read =
          result_reader_.read(other_, other.row_text(raw_other), raw_other, other_row_);
      if (!streamed_read) {
        ++result.report.claims_unreadable;
        result.messages += row_message(streamed_.name, comparer_.side().line, comparer_.error());
      }
      if (!other_read) {
        ++result.report.other_unreadable;
        result.messages += row_message(other_.name, other_row_.line, other_row_.error);
      }
      if (!streamed_read || !other_read) {
        ++result.report.not_compared;
        continue;
      }
      comparer_.compare(job.first_row + k, other_row_, result.report);
    }
  }

 private:
  const InputFile& streamed_;
  const InputFile& other_;
  RowComparer& comparer_;
  ResultReader result_reader_;
  ResultRow other_row_;
};

}  // namespace

void pair_by_position(OpenInput& streamed, OpenInput& other, Pairing& pairing,
                      CompareOutcome& outcome) {
  const std::size_t threads = pairing.comparers.size();
  std::vector<std::unique_ptr<PairReader>> readers;
  for (std::size_t i = 0; i < threads; ++i)
    readers.push_back(
        std::make_unique<PairReader>(*streamed.file, *other.file, *pairing.comparers[i]));

  std::uint64_t rows_done = 0;
  Progress progress(!pairing.quiet && ::isatty(STDERR_FILENO), streamed.source->size());
  OrderedPool<PairJob, PairResult> pool(
      threads,
      [&](std::size_t worker, PairJob& job, PairResult& result) {
        readers[worker]->run(job, result);
      },
      [&](PairResult& result) {
        if (!result.messages.empty()) {
          progress.clear();
          to_stderr(result.messages);
        }
        outcome.report.add(std::move(result.report), pairing.show);
        rows_done += result.rows;
        progress.update(rows_done, result.bytes_done);
        return true;
      });

  RowCursor streamed_rows(*streamed.framer), other_rows(*other.framer);
  std::uint64_t paired = 0;
  for (;;) {
    const std::size_t a = streamed_rows.available();
    const std::size_t b = a > 0 ? other_rows.available() : 0;
    if (a == 0 || b == 0) break;
    PairJob job;
    job.rows = std::min(a, b);
    job.streamed = streamed_rows.take(job.rows);
    job.other = other_rows.take(job.rows);
    job.first_row = paired + 1;
    job.bytes_done = streamed.framer->bytes_read();
    paired += job.rows;
    pool.submit(std::move(job));
  }
  outcome.claims_rows = paired + streamed_rows.count_rest();
  outcome.other_rows = paired + other_rows.count_rest();
  pool.finish();
  progress.clear();
}

}  // namespace kvpay::cli
