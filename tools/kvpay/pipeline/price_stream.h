// The rows of a run of inputs framed, priced on worker threads and handed
// back in input order: one loop for every front end that prices a stream
// of claims (the tool's price, the Python module's buffers).
//
// A regular file is framed by the workers, block by block; any other input
// by the calling thread, batch by batch. Batches and output buffers go back
// for reuse once done with.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "input/input_open.h"
#include "pipeline/batch_pricer.h"

namespace kvpay::cli {

// How many rows a job holds.
struct JobRows {
  std::size_t block_bytes = kBlockBytes;  // of a regular file
  std::size_t batch_rows = kBatchRows;    // of a stream
  std::size_t batch_bytes = kBatchBytes;
};

// A message shown at its place among the results (a notice, or an input
// that could not be read): it reaches deliver as a result's messages.
using StreamNotice = std::function<void(std::string)>;

struct StreamHooks {
  // On worker (0..threads-1): prices job into result. The output, and
  // anything else the hook writes from the worker, is done here.
  std::function<void(std::size_t worker, PriceJob& job, PriceResult& result)> price;
  // In input order, for every result: false stops the run (later results
  // are dropped). A result of an input read whole carries in input_error
  // whether the input changed while it was read.
  std::function<bool(PriceResult& result)> deliver;
  // Opens the next input into current, passing each message about it to
  // notice; false once no input is left. Empty: the first input is all.
  std::function<bool(OpenInput& current, const StreamNotice& notice)> open_next;
};

struct StreamOptions {
  std::size_t threads = 1;  // workers; hooks.price is given 0..threads-1
  JobRows job_rows;
};

struct StreamEnd {
  bool stopped = false;      // deliver asked to stop
  bool read_failed = false;  // an input's rows ended early (its message was shown)
};

// Where the jobs of a run of inputs go, for a caller with a pool of its own.
struct JobFeed {
  std::function<RowBatch()> take_batch;      // storage for the next batch's rows
  std::function<bool(PriceJob job)> submit;  // false: stop, submit nothing more
  StreamNotice notice;                       // a message at its place among the jobs
  // As StreamHooks::open_next; empty: the first input is all.
  std::function<bool(OpenInput& current, const StreamNotice& notice)> open_next;
};

// The rows of first, and of each input open_next opens after it, as jobs
// handed to submit in input order: a regular file's as blocks its workers
// frame, any other input's framed here, batch by batch. Returns when no
// input is left or submit refused a job.
StreamEnd feed_jobs(OpenInput& first, const JobRows& job_rows, const JobFeed& feed);

// Prices the rows of first, and of each input open_next opens after it,
// until none is left or deliver stops the run. Returns once every result
// has been delivered; rethrows what a hook threw.
StreamEnd price_stream(OpenInput& first, const StreamHooks& hooks, const StreamOptions& options);

}  // namespace kvpay::cli
