// The output of priced batches written to a sink in the order of the jobs.
//
// To a sink that takes writes at an offset (a regular file), a batch's
// place in the file is the sum of the sizes of the batches before it. Each
// size is known once its batch is priced, and the places are published in
// order as the sizes come in. A worker whose batch's place is known when
// it has priced it, every batch before it being priced, writes it there at
// once, while its bytes are still in that core's cache, and the workers so
// write at the same time. A batch priced before one of those before it is
// written when it is delivered, in order, by the thread that delivers it.
// To any other sink (a pipe, a terminal, compressed output) every batch is
// written in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "output/output_sink.h"
#include "pipeline/batch_pricer.h"

namespace kvpay::cli {

class BatchOutput {
 public:
  // Told the rows of each batch as they are handed to the sink, on the
  // thread that writes them (a worker or the one that delivers).
  using RowsOut = std::function<void(std::uint64_t rows)>;

  // The output goes on from what the sink has been given so far (a header).
  explicit BatchOutput(OutputSink& sink, RowsOut rows_out = {});

  // On the worker, once job number sequence is priced into result: called
  // for every job (each number once, in any order, from several threads at
  // once). Writes result.output and sets result.written when its place is
  // known.
  void priced(std::size_t sequence, PriceResult& result);

  // In the order of the jobs, for every result delivered: writes its output
  // unless priced() did. False when the output, or the part of it written
  // before, failed (the sink's error() says why; last_written() how many of
  // this result's bytes went out).
  bool deliver(const PriceResult& result);
  std::size_t last_written() const { return last_written_; }

 private:
  // The rows of a batch about to be handed to the sink, told to rows_out_.
  void rows_out(const PriceResult& result) const;

  OutputSink& sink_;
  const RowsOut rows_out_;
  const bool positional_;

  std::mutex mutex_;
  std::size_t next_ = 0;                      // the first job whose place is not known
  std::uint64_t next_at_ = 0;                 // its place
  std::map<std::size_t, std::size_t> sizes_;  // of jobs priced after next_

  std::uint64_t delivered_at_ = 0;  // where the next result delivered goes
  std::size_t last_written_ = 0;
};

}  // namespace kvpay::cli
