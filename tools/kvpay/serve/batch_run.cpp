#include "serve/batch_run.h"

#include <memory>
#include <vector>

#include "input/input_open.h"
#include "pipeline/batch_pricer.h"
#include "pipeline/ordered_pool.h"
#include "serve/routes.h"

namespace kvpay::serve {

void run_batch(BatchChannel& channel, cli::Format input, cli::Format output, std::size_t jobs,
               Metrics& metrics) {
  std::unique_ptr<cli::InputSource> source = cli::InputSource::from_reader(
      "<request>", [&channel](char* dest, std::size_t n, std::string& error) {
        return channel.read(dest, n, error);
      });
  cli::OpenInput in;
  std::string error;
  if (!cli::open_input(std::move(source), input, in, error)) {
    channel.refuse(422, error);
    return;
  }
  const std::unique_ptr<cli::RowWriter> writer = cli::make_writer(output);
  channel.begin(batch_content_type(output));
  std::string head;
  writer->begin(head);
  if (!head.empty() && !channel.send(head)) {
    channel.finish(false);
    return;
  }

  const std::size_t threads = jobs < 1 ? 1 : jobs;
  std::vector<std::unique_ptr<cli::BatchPricer>> pricers;
  for (std::size_t i = 0; i < threads; ++i)
    pricers.push_back(std::make_unique<cli::BatchPricer>(*writer));
  cli::OrderedPool<cli::PriceJob, cli::PriceResult> pool(
      threads,
      [&](std::size_t worker, cli::PriceJob& job, cli::PriceResult& result) {
        pricers[worker]->run(job, result);
      },
      [&](cli::PriceResult& result) {
        metrics.count_claims(result.tally);
        return result.output.empty() || channel.send(result.output, result.row_ends);
      });
  bool sent = true;
  cli::RowBatch batch;
  while (sent && in.framer->next_batch(batch, cli::kBatchRows, cli::kBatchBytes)) {
    cli::PriceJob job;
    job.file = in.file;
    job.batch = std::move(batch);
    batch = cli::RowBatch{};
    sent = pool.submit(std::move(job));
  }
  pool.finish();
  channel.finish(sent && in.framer->error().empty());
}

}  // namespace kvpay::serve
