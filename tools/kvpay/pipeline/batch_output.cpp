/*
 * Keeps two running offsets into the sink, both starting at what it has already been given.
 * priced() moves next_at_ under the mutex as sizes come in, and deliver() moves delivered_at_ in
 * job order. Both add up the same sizes, so a batch has the same place whichever of the two writes
 * it.
 */
#include "pipeline/batch_output.h"

#include <optional>
#include <utility>

namespace kvpay::cli {

BatchOutput::BatchOutput(OutputSink& sink, RowsOut rows_out)
    : sink_(sink),
      rows_out_(std::move(rows_out)),
      positional_(sink.positional()),
      next_at_(sink.written()),
      delivered_at_(sink.written()) {}

void BatchOutput::priced(std::size_t sequence, PriceResult& result) {
  if (!positional_) return;
  std::optional<std::uint64_t> at;
  {
    const std::lock_guard lock(mutex_);
    if (sequence != next_) {
      sizes_.emplace(sequence, result.output.size());
      return;
    }
    // With sizes 100, 50 and 70 and job 1 priced first, 50 waits in sizes_; job 0 then takes place
    // 0, and the loop moves next_at_ from 100 to 150, the place of job 2.
    at = next_at_;
    next_at_ += result.output.size();
    ++next_;
    // The batches priced before this one that were waiting for its size.
    for (auto it = sizes_.begin(); it != sizes_.end() && it->first == next_;
         it = sizes_.erase(it)) {
      next_at_ += it->second;
      ++next_;
    }
  }
  rows_out(result);
  result.written = result.output.empty() ? 0 : sink_.write_at(*at, result.output);
}

void BatchOutput::rows_out(const PriceResult& result) const {
  if (rows_out_) rows_out_(result.tally.rows);
}

bool BatchOutput::deliver(const PriceResult& result) {
  const std::size_t size = result.output.size();
  const std::uint64_t at = delivered_at_;
  // Moved on for a batch already written too, or the next one written here would land too early.
  delivered_at_ += size;
  if (result.written) {
    last_written_ = *result.written;
    return last_written_ == size;
  }
  rows_out(result);
  if (size == 0)
    last_written_ = 0;
  else if (positional_)
    last_written_ = sink_.write_at(at, result.output);
  else {
    const bool written = sink_.write(result.output);
    last_written_ = sink_.last_written();
    return written;
  }
  return last_written_ == size;
}

}  // namespace kvpay::cli
