#include "serve/batch_run.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "input/decompressor.h"
#include "input/input_open.h"
#include "output/compressor.h"
#include "pipeline/batch_pricer.h"
#include "pipeline/price_stream.h"
#include "serve/routes.h"

namespace kvpay::serve {
namespace {

// One block of the batch, priced by a worker while the batch's thread
// frames the next ones; shared, so that a worker still pricing a block of
// a batch that gave up holds what it needs.
struct Block {
  cli::PriceJob job;
  cli::PriceResult result;
  bool done = false;
  std::exception_ptr failure;
};

// The blocks of one batch under way, oldest first, and a worker's signal
// that one of them is done.
struct Blocks {
  std::mutex mutex;
  std::condition_variable done_cv;
  std::shared_ptr<const cli::RowWriter> writer;
  std::deque<std::shared_ptr<Block>> queued;

  void price(TaskThreads& workers, cli::PriceJob job, const std::shared_ptr<Blocks>& self) {
    auto block = std::make_shared<Block>();
    block->job = std::move(job);
    queued.push_back(block);
    workers.run([self, block] {
      try {
        cli::BatchPricer(*self->writer).run(block->job, block->result);
      } catch (...) {  // out of memory: the batch breaks off
        block->failure = std::current_exception();
      }
      block->job = cli::PriceJob{};  // its rows are let go of on the worker
      std::lock_guard lock(self->mutex);
      block->done = true;
      self->done_cv.notify_all();
    });
  }

  // The oldest block, once priced; its failure rethrown.
  std::shared_ptr<Block> oldest() {
    std::shared_ptr<Block> block = queued.front();
    queued.pop_front();
    std::unique_lock lock(mutex);
    done_cv.wait(lock, [&] { return block->done; });
    if (block->failure) std::rethrow_exception(block->failure);
    return block;
  }
};

// A fast level: the answer is compressed on the batch's one thread, as
// fast as its rows are priced.
constexpr int kAnswerLevel = 1;

// Sends the answer through the channel as it is, or compressed on the
// batch's own thread. Each part is compressed and flushed whole, so that
// the client can decode every row sent so far, and a part's rows are
// counted as answered once all of its compressed bytes are out.
class AnswerSender {
 public:
  AnswerSender(BatchChannel& channel, cli::Compression coding, std::string& error)
      : channel_(channel) {
    if (coding != cli::Compression::none)
      compressor_ = cli::Compressor::make({coding, kAnswerLevel}, error, false);
  }

  bool send(std::string_view bytes, std::span<const std::size_t> row_ends = {}) {
    if (!compressor_) return channel_.send(bytes, row_ends);
    compressed_.clear();
    if (!compressor_->flush(bytes, compressed_, error_)) return false;
    whole_.assign(row_ends.size(), compressed_.size());
    return compressed_.empty() || channel_.send(compressed_, whole_);
  }
  // The end of the compressed data, if it is compressed.
  bool finish() {
    if (!compressor_) return true;
    compressed_.clear();
    return compressor_->finish(compressed_, error_) && channel_.send(compressed_);
  }

 private:
  BatchChannel& channel_;
  std::unique_ptr<cli::Compressor> compressor_;
  std::string compressed_;
  std::vector<std::size_t> whole_;  // every row of a part ends with it
  std::string error_;
};

}  // namespace

void run_batch(BatchChannel& channel, cli::Format input, cli::Format output, cli::Compression body,
               cli::Compression answer, TaskThreads& workers, Metrics& metrics) {
  std::unique_ptr<cli::InputSource> source = cli::InputSource::from_reader(
      "<request>", [&channel](char* dest, std::size_t n, std::string& error) {
        return channel.read(dest, n, error);
      });
  if (body != cli::Compression::none) {
    std::shared_ptr<cli::Decompressor> decompressor =
        cli::Decompressor::make(body, std::move(source));
    source = cli::InputSource::from_reader(
        "<request>", [decompressor](char* dest, std::size_t n, std::string& error) {
          return decompressor->read(dest, n, error);
        });
  }
  cli::OpenInput in;
  std::string error;
  if (!cli::open_input(std::move(source), input, in, error)) {
    channel.refuse(422, error);
    return;
  }
  AnswerSender sender(channel, answer, error);
  if (!error.empty()) {
    channel.refuse(503, "the answer cannot be compressed now: " + error);
    return;
  }
  auto blocks = std::make_shared<Blocks>();
  blocks->writer = cli::make_writer(output);
  channel.begin(batch_content_type(output));
  std::string head;
  blocks->writer->begin(head);
  if (!head.empty() && !sender.send(head)) {
    channel.finish(false);
    return;
  }

  // Enough blocks ahead to keep every worker busy while the oldest waits
  // for the slowest of them.
  const std::size_t most_queued = 2 * workers.most() + 2;
  auto deliver_oldest = [&] {
    const std::shared_ptr<Block> block = blocks->oldest();
    metrics.count_claims(block->result.tally);
    return block->result.output.empty() ||
           sender.send(block->result.output, block->result.row_ends);
  };
  bool sent = true;
  cli::JobFeed feed;
  feed.take_batch = [] { return cli::RowBatch{}; };
  feed.submit = [&](cli::PriceJob job) {
    blocks->price(workers, std::move(job), blocks);
    if (blocks->queued.size() >= most_queued) sent = deliver_oldest();
    return sent;
  };
  feed.notice = [](std::string) {};  // a framing error fails the batch below
  cli::feed_jobs(in, {}, feed);
  while (sent && !blocks->queued.empty()) sent = deliver_oldest();
  // An answer cut short gets no end: the client must not take it for whole.
  const bool whole = sent && in.framer->error().empty();
  channel.finish(whole && sender.finish());
}

}  // namespace kvpay::serve
