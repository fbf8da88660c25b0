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

std::size_t block_bytes_for(std::uint64_t input_bytes) {
  const std::uint64_t even = input_bytes / kBlocksWanted;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(even, kBlockBytes, kLongestBlockBytes));
}

BlockFramer::BlockFramer(std::shared_ptr<const InputSource> source, const RowFramer& framer,
                         std::size_t block_bytes)
    : source_(std::move(source)),
      rules_(framer.rules()),
      bom_pending_(!framer.started() && framer.rules().skip_bom),
      first_(framer.next_row_offset()) {
  // The last block reads on to the end, wherever it comes.
  end_ = source_->size();
  const std::uint64_t left = end_ > first_ ? end_ - first_ : 0;
  block_bytes_ = block_bytes > 0 ? block_bytes : block_bytes_for(left);
  blocks_ = static_cast<std::size_t>(
      std::max<std::uint64_t>(1, (left + block_bytes_ - 1) / block_bytes_));
  Slot& head = slots_[0];
  head.entry_known = true;
  head.entry.offset = first_;
  head.entry.line = framer.line();
}

std::uint64_t BlockFramer::low(std::size_t index) const { return first_ + index * block_bytes_; }

std::uint64_t BlockFramer::high(std::size_t index) const {
  return index + 1 >= blocks_ ? kNoLimit : low(index) + block_bytes_;
}

std::uint64_t BlockFramer::bytes_to(std::size_t index) const {
  return index + 1 >= blocks_ ? end_ : std::min(end_, first_ + (index + 1) * block_bytes_);
}

bool BlockFramer::line_start(std::uint64_t from, std::uint64_t to, std::uint64_t& start,
                             std::string& error) {
  if (rules_.framing == RowFramer::Framing::fixed) {
    // Records of one length: the first that begins after from is known.
    const std::uint64_t record = rules_.record_bytes;
    start = std::min(to, first_ + (from - first_ + record) / record * record);
    return true;
  }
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
  RowFramer framer(*bytes, rules_.framing, skip_bom, rules_.max_row_bytes, rules_.skip_blank_lines,
                   rules_.delimiter, rules_.record_bytes);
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

bool BlockFramer::frame_exactly(std::size_t index, const Entry& entry, RowBatch& batch, Entry& exit,
                                std::string& error) {
  batch.clear();
  exit = entry;
  if (entry.failed || entry.offset >= high(index)) return true;
  return frame_from(entry.offset, entry.line, index == 0 && bom_pending_, high(index), batch, exit,
                    error);
}

void BlockFramer::settle_locked(std::size_t index, const Entry& exit) {
  if (index != head_) return;  // settled already, by another thread
  Entry next = exit;
  for (;;) {
    ++head_;
    // Past the last block there is none to settle (and a failed exit would
    // otherwise pass on for ever).
    if (head_ >= blocks_) break;
    Slot& slot = slots_[head_];
    slot.entry_known = true;
    slot.entry = next;
    // The exit of the new head is known without framing when it owns no
    // row start, or when its guess was right.
    if (next.failed || next.offset >= high(head_)) continue;
    if (slot.guessed && slot.guess_at == next.offset) {
      next.offset = slot.guess_exit.offset;
      next.line = slot.guess_exit.line + slot.entry.line - 1;
      continue;
    }
    break;
  }
  settled_.notify_all();
}

bool BlockFramer::help_locked(std::unique_lock<std::mutex>& lock) {
  const std::size_t index = head_;
  Slot& slot = slots_[index];
  if (slot.helping || slot.help_failed) return false;
  slot.helping = true;
  const Entry entry = slot.entry;
  lock.unlock();
  RowBatch rows;
  Entry exit;
  std::string error;
  bool ok = false;
  try {
    ok = frame_exactly(index, entry, rows, exit, error);
  } catch (...) {
    lock.lock();
    slots_[index].helping = false;
    throw;
  }
  lock.lock();
  // A block's own thread may have settled it, and taken its slot, meanwhile.
  if (auto it = slots_.find(index); it != slots_.end()) {
    it->second.helping = false;
    // A read that failed here may not fail for the block's own thread,
    // which reports it if it does.
    it->second.help_failed = !ok;
  }
  if (ok) settle_locked(index, exit);
  settled_.notify_all();
  return true;
}

bool BlockFramer::frame(std::size_t index, RowBatch& batch, std::string& error) {
  batch.clear();
  // The guess: the first line start in the range begins a row.
  const std::uint64_t from = low(index);
  const std::uint64_t to = high(index);
  Entry guess;
  std::uint64_t guess_at = to;
  bool guessed = false;
  std::string guess_error;
  if (index > 0 && line_start(from - 1, to == kNoLimit ? end_ : to, guess_at, guess_error) &&
      guess_at < to)
    guessed = frame_from(guess_at, 1, false, to, batch, guess, guess_error);

  std::unique_lock lock(mutex_);
  if (guessed) {
    Slot& slot = slots_[index];
    slot.guessed = true;
    slot.guess_at = guess_at;
    slot.guess_exit = guess;
    // The chain may be waiting at this block with the entry guessed.
    if (head_ == index && slot.entry_known && slot.entry.offset == guess_at && !slot.entry.failed)
      settle_locked(index, {guess.offset, guess.line + slot.entry.line - 1, false});
  }
  for (;;) {
    auto it = slots_.find(index);
    if (it != slots_.end() && it->second.entry_known) break;
    if (!help_locked(lock)) settled_.wait(lock);
  }
  const Entry entry = slots_[index].entry;
  lock.unlock();

  Entry exit;
  bool ok = true;
  if (guessed && !entry.failed && entry.offset == guess_at) {
    for (RawRow& row : batch.rows) row.line += entry.line - 1;
    exit = {guess.offset, guess.line + entry.line - 1, false};
  } else {
    ok = frame_exactly(index, entry, batch, exit, error);
  }
  lock.lock();
  settle_locked(index, exit);
  slots_.erase(index);
  return ok;
}

}  // namespace kvpay::cli
