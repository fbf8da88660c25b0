/*
 * Runs a producer on its own thread, filling blocks that read copies out in order. Four blocks
 * circulate from free_ to the producer, full_, the reader and back, so the producer sleeps while
 * the reader lags. One mutex guards both lists and the end state; current_ is touched without it,
 * so only one thread at a time may call read.
 */
#include "input/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace kvpay::cli {
namespace {

constexpr std::size_t kBlocks = 4;
constexpr std::size_t kBlockSize = 256 * 1024;

}  // namespace

ReadAhead::ReadAhead(Produce produce) : produce_(std::move(produce)) {
  for (std::size_t i = 0; i < kBlocks; ++i) free_.push_back({std::make_unique<char[]>(kBlockSize)});
  thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAhead::run() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !free_.empty(); });
      if (stop_) return;
      block = std::move(free_.back());
      free_.pop_back();
    }
    // A block filled whole, but for the last: fewer, larger hand-overs.
    long got = 0;
    std::string error;
    block.size = 0;
    while (block.size < kBlockSize &&
           (got = produce_(block.bytes.get() + block.size, kBlockSize - block.size, error)) > 0)
      block.size += static_cast<std::size_t>(got);
    {
      std::lock_guard lock(mutex_);
      // Bytes produced before an end or failure are queued under the same lock as the status, so
      // the reader gets them first.
      if (block.size > 0) full_.push_back(std::move(block));
      if (got <= 0) {
        ended_ = true;
        end_status_ = got;
        error_ = std::move(error);
      }
    }
    changed_.notify_all();
    if (got <= 0) return;
  }
}

long ReadAhead::read(char* dest, std::size_t n, std::string& error) {
  if (current_pos_ == current_.size) {
    std::unique_lock lock(mutex_);
    // No block is held on the first read, nor once the end was reported.
    if (current_.bytes) {
      current_.size = current_pos_ = 0;
      free_.push_back(std::move(current_));
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return ended_ || !full_.empty(); });
    if (full_.empty()) {
      if (end_status_ < 0) error = error_;
      return end_status_;
    }
    current_ = std::move(full_.front());
    full_.pop_front();
    current_pos_ = 0;
  }
  // Never crosses a block: with 200 KiB of a full one read, asking for 100 KiB gives 56.
  const std::size_t k = std::min(n, current_.size - current_pos_);
  std::memcpy(dest, current_.bytes.get() + current_pos_, k);
  current_pos_ += k;
  return static_cast<long>(k);
}

}  // namespace kvpay::cli
