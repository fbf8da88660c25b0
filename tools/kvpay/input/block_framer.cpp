#include "input/block_framer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvpay::cli {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
// Read beyond a block's range at first: its last row ends a little after it.
constexpr std::uint64_t kReadPast = 1 << 12;

}  // namespace

BlockFramer::BlockFramer(std::shared_ptr<const InputSource> source, const RowFramer& framer,
                         std::size_t block_bytes)
    : source_(std::move(source)),
      rules_(framer.rules()),
      bom_pending_(!framer.started() && framer.rules().skip_bom),
      first_(framer.next_row_offset()),
      block_bytes_(std::max<std::size_t>(block_bytes, 1)) {
  // The last block reads on to the end, wherever it comes.
  end_ = source_->size();
  const std::uint64_t left = end_ > first_ ? end_ - first_ : 0;
  blocks_ = static_cast<std::size_t>(
      std::max<std::uint64_t>(1, (left + block_bytes_ - 1) / block_bytes_));
  entry_.offset = first_;
  entry_.line = framer.line();
}

std::uint64_t BlockFramer::bytes_to(std::size_t index) const {
  return index + 1 >= blocks_ ? end_ : std::min(end_, first_ + (index + 1) * block_bytes_);
}

bool BlockFramer::line_start(std::uint64_t from, std::uint64_t to, std::uint64_t& start,
                             std::string& error) {
  char chunk[1 << 12];
  for (std::uint64_t at = from; at < to;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, to - at));
    const long got = source_->read_at(at, chunk, want, error);
    if (got < 0) return false;
    if (got == 0) break;
    if (const void* nl = std::memchr(chunk, '\n', static_cast<std::size_t>(got))) {
      start = at + static_cast<std::uint64_t>(static_cast<const char*>(nl) - chunk) + 1;
      return true;
    }
    at += static_cast<std::uint64_t>(got);
  }
  start = to;
  return true;
}

bool BlockFramer::frame_from(std::uint64_t offset, std::uint64_t line, bool skip_bom,
                             std::uint64_t limit, RowBatch& batch, Entry& exit,
                             std::string& error) {
  // The bytes from offset on, read where they lie: the range first, and
  // then, in small reads, what the last row needs.
  const std::uint64_t expected =
      limit == kNoLimit ? (end_ > offset ? end_ - offset : 0) : limit - offset + kReadPast;
  std::uint64_t at = offset;
  auto bytes = InputSource::from_reader(
      source_->name(),
      [this, &at](char* dest, std::size_t n, std::string& read_error) {
        const long got = source_->read_at(at, dest, n, read_error);
        if (got > 0) at += static_cast<std::uint64_t>(got);
        return got;
      },
      expected);
  RowFramer framer(*bytes, rules_.framing, skip_bom, rules_.max_row_bytes, rules_.skip_blank_lines);
  if (!skip_bom) framer.start_at_line(line);
  if (limit != kNoLimit) framer.stop_at(limit - offset);
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  if (!framer.next_batch(batch, most, most)) batch.clear();
  exit.offset = offset + framer.next_row_offset();
  exit.line = framer.line();
  exit.failed = !framer.error().empty();
  if (exit.failed) error = framer.error();
  return !exit.failed;
}

BlockFramer::Entry BlockFramer::wait_for(std::size_t index) {
  std::unique_lock lock(mutex_);
  published_.wait(lock, [&] { return next_ == index; });
  return entry_;
}

void BlockFramer::publish(std::size_t index, const Entry& exit) {
  {
    std::lock_guard lock(mutex_);
    entry_ = exit;
    next_ = index + 1;
  }
  published_.notify_all();
}

bool BlockFramer::frame(std::size_t index, RowBatch& batch, std::string& error) {
  batch.clear();
  // Whatever happens here, the next block must not wait for ever.
  struct Failsafe {
    BlockFramer& self;
    std::size_t index;
    bool done = false;
    ~Failsafe() {
      if (!done) self.publish(index, Entry{0, 0, true});
    }
  } failsafe{*this, index};

  const std::uint64_t low = index == 0 ? first_ : first_ + index * block_bytes_;
  const std::uint64_t high = index + 1 >= blocks_ ? kNoLimit : low + block_bytes_;
  Entry guess;
  std::uint64_t guess_at = high;
  bool guessed = false;
  std::string guess_error;
  if (index > 0 && line_start(low - 1, high == kNoLimit ? end_ : high, guess_at, guess_error) &&
      guess_at < high) {
    guessed = frame_from(guess_at, 1, false, high, batch, guess, guess_error);
  }

  const Entry entry = wait_for(index);
  Entry exit = entry;
  bool ok = true;
  if (entry.failed) {
    batch.clear();
  } else if (guessed && entry.offset == guess_at) {
    for (RawRow& row : batch.rows) row.line += entry.line - 1;
    exit.offset = guess.offset;
    exit.line = guess.line + entry.line - 1;
  } else if (entry.offset >= high) {
    batch.clear();
  } else {
    ok = frame_from(entry.offset, entry.line, index == 0 && bom_pending_, high, batch, exit, error);
  }
  publish(index, exit);
  failsafe.done = true;
  return ok;
}

}  // namespace kvpay::cli
