/*
 * Turns a run of inputs into jobs, prices them on a pool and delivers the results in order.
 * feed_jobs() submits from the caller's thread: blocks for the workers to frame when the source is
 * positional, otherwise batches it has framed itself. price_stream() supplies the pool, the
 * recycled buffers and the hooks; a deliver hook that returns false makes a later submit fail,
 * which ends the feed.
 */
#include "pipeline/price_stream.h"

#include <memory>
#include <utility>

#include "pipeline/ordered_pool.h"
#include "pipeline/recycler.h"

namespace kvpay::cli {

StreamEnd feed_jobs(OpenInput& first, const JobRows& job_rows, const JobFeed& feed) {
  StreamEnd end;
  OpenInput& current = first;
  std::uint64_t bytes_before = 0;  // of the inputs already read
  bool have_input = true;
  while (have_input && !end.stopped) {
    if (current.source->positional() && current.framer->error().empty()) {
      // A regular file: the workers frame its rows, block by block, from
      // where the header row left the framer.
      const std::uint64_t size = current.source->size();
      // Moves the source out of current, so its size is read beforehand; the check job below
      // carries it on to delivery.
      std::shared_ptr<const InputSource> source = std::move(current.source);
      auto blocks = std::make_shared<BlockFramer>(source, *current.framer, job_rows.block_bytes);
      for (std::size_t i = 0; i < blocks->blocks() && !end.stopped; ++i) {
        PriceJob job;
        job.file = current.file;
        job.blocks = blocks;
        job.block = i;
        job.bytes_done = bytes_before + blocks->bytes_to(i);
        end.stopped = !feed.submit(std::move(job));
      }
      if (!end.stopped) {
        PriceJob check;  // after its rows: was the file changed while it was read?
        check.read_whole = std::move(source);
        check.bytes_done = bytes_before + blocks->bytes_to(blocks->blocks() - 1);
        end.stopped = !feed.submit(std::move(check));
      }
      bytes_before += size;
    } else {
      RowBatch batch = feed.take_batch();
      while (current.framer->next_batch(batch, job_rows.batch_rows, job_rows.batch_bytes)) {
        PriceJob job;
        job.file = current.file;
        job.bytes_done = bytes_before + current.framer->bytes_read();
        job.batch = std::move(batch);
        // The previous batch left with the job, so the framer needs another one to fill.
        batch = feed.take_batch();
        if (!feed.submit(std::move(job))) {
          end.stopped = true;
          break;
        }
      }
      if (!end.stopped && !current.framer->error().empty()) {
        // A failed read does not end the run: the next input is still opened. The notice is queued
        // behind the rows framed before the error, so its message follows theirs.
        end.read_failed = true;
        feed.notice("kvpay: " + current.framer->error() + "\n");
      }
      bytes_before += current.framer->bytes_read();
    }
    if (end.stopped) break;
    have_input = feed.open_next && feed.open_next(current, feed.notice);
  }
  return end;
}

StreamEnd price_stream(OpenInput& first, const StreamHooks& hooks, const StreamOptions& options) {
  const std::size_t threads = options.threads < 1 ? 1 : options.threads;
  // Batches and output buffers in flight are at most those of the pool's
  // window; each goes back for reuse once done with.
  const std::size_t in_flight = 2 * threads + 2 + threads + 1;
  // With 4 threads the window is 10 jobs and in_flight is 10 + 4 + 1 = 15. Both recyclers are
  // declared before the pool so that they outlive its workers, which use them by reference.
  Recycler<RowBatch> batches(in_flight);
  Recycler<std::string> outputs(in_flight);
  OrderedPool<PriceJob, PriceResult> pool(
      threads,
      [&](std::size_t worker, PriceJob& job, PriceResult& result) {
        if (job.blocks) {
          job.batch = batches.take();
          job.blocks->frame(job.block, job.batch, result.input_error);
        }
        result.output = outputs.take();
        result.output.clear();
        hooks.price(worker, job, result);
        // Notice and check jobs have no file and took no batch, so they have none to give back.
        if (job.file) batches.give(std::move(job.batch));
      },
      [&](PriceResult& result) {
        if (result.read_whole) result.input_error = result.read_whole->changed_since_open();
        const bool go_on = hooks.deliver(result);
        // Given back only after the hook has run, as the hook is handed the output inside result.
        outputs.give(std::move(result.output));
        return go_on;
      });

  JobFeed feed;
  feed.take_batch = [&batches] { return batches.take(); };
  feed.submit = [&pool](PriceJob job) { return pool.submit(std::move(job)); };
  feed.notice = [&pool](std::string text) {
    PriceJob job;
    job.notice = std::move(text);
    pool.submit(std::move(job));
  };
  feed.open_next = hooks.open_next;
  const StreamEnd end = feed_jobs(first, options.job_rows, feed);
  // Waits for the results still in flight and rethrows the first exception thrown by a job or by
  // delivery.
  pool.finish();
  return end;
}

}  // namespace kvpay::cli
