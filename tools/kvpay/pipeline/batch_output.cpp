#include "pipeline/batch_output.h"

#include <optional>

namespace kvpay::cli {

BatchOutput::BatchOutput(OutputSink& sink)
    : sink_(sink),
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
  result.written = result.output.empty() ? 0 : sink_.write_at(*at, result.output);
}

bool BatchOutput::deliver(const PriceResult& result) {
  const std::size_t size = result.output.size();
  const std::uint64_t at = delivered_at_;
  delivered_at_ += size;
  if (result.written)
    last_written_ = *result.written;
  else if (size == 0)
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
