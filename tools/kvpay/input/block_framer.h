// Framing a regular file in blocks, each by whichever worker thread takes
// it, so that cutting rows is not left to the one reading thread.
//
// Block i owns the rows that begin in its range of the file. Its worker
// guesses that the first line start in the range is a row start (it is,
// unless a row from an earlier block runs over several lines into the
// range) and frames from there with a RowFramer of its own, which reads
// past the range as far as the last row needs. Then it waits for block i-1
// to publish where the first row at or after the range truly begins, and
// on which line: the same place in the common case, and the rows stand,
// numbered from that line; else the block is framed again from there. It
// publishes where its own rows end, and is done. A thread that waits for
// an entry while the block before has not been framed by its own thread
// (not scheduled, on a busy machine) frames that block itself, so that no
// thread waits for another to be given a core. The rows are so exactly
// those one framer gives over the whole file, as a framer gives the same
// rows from a row start whatever came before. Fixed-length records need
// no guess: where the first record of a range begins is known.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "input/input_source.h"
#include "input/row_framer.h"

namespace kvpay::cli {

// The length of an input's blocks: long enough that waking a worker for
// one is a small part of its work, and, for a short input, so many that
// every worker gets several. An input of up to 8 MiB is cut into blocks of
// kBlockBytes (128 KiB: about a batch, kBatchRows, of CSV rows); a longer
// one into kBlocksWanted blocks, of at most kLongestBlockBytes (512 KiB),
// beyond which longer blocks save little and cost memory, as 2 x jobs + 2
// of them are in flight.
inline constexpr std::size_t kBlockBytes = std::size_t{1} << 17;
inline constexpr std::size_t kLongestBlockBytes = std::size_t{1} << 19;
inline constexpr std::uint64_t kBlocksWanted = 64;
std::size_t block_bytes_for(std::uint64_t input_bytes);

class BlockFramer {
 public:
  // Takes up the framing of source, a positional input, where framer stands
  // (after a header row, or at the start), with its rules, in blocks of
  // block_bytes (0: block_bytes_for what is left of the input).
  BlockFramer(std::shared_ptr<const InputSource> source, const RowFramer& framer,
              std::size_t block_bytes = 0);

  // The blocks of the input: at least one; the last runs to the end.
  std::size_t blocks() const { return blocks_; }
  // How far into the input block index reaches, for progress.
  std::uint64_t bytes_to(std::size_t index) const;

  // Replaces batch with the rows that begin in block index. Safe to call
  // from several threads at once, for each block once, in any order; a
  // call returns once the blocks before are settled (framing them itself
  // where their own calls have not). Returns false, with error set, when a
  // read failed: the rows before the failure are given, and later blocks
  // give none.
  bool frame(std::size_t index, RowBatch& batch, std::string& error);

 private:
  // Where the next row begins and its line: a block's entry, and its exit,
  // the entry of the block after it.
  struct Entry {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    bool failed = false;  // a read failed before: no more rows
  };
  // What is known of a block not yet done with.
  struct Slot {
    bool entry_known = false;
    Entry entry;
    bool guessed = false;  // framed from guess_at, its rows numbered from 1
    std::uint64_t guess_at = 0;
    Entry guess_exit;
    bool helping = false;      // a thread other than its own frames it for the chain
    bool help_failed = false;  // that thread could not read it: left to its own
  };
  std::uint64_t low(std::size_t index) const;
  std::uint64_t high(std::size_t index) const;
  // The first byte after a line feed at or after from and before to, or
  // to; fails on a read error. For fixed framing, the first record start
  // after from, or to.
  bool line_start(std::uint64_t from, std::uint64_t to, std::uint64_t& start, std::string& error);
  // Frames into batch the rows that begin from offset (a row start, on
  // line) up to before limit; sets exit to the entry of what follows.
  bool frame_from(std::uint64_t offset, std::uint64_t line, bool skip_bom, std::uint64_t limit,
                  RowBatch& batch, Entry& exit, std::string& error);
  // The rows of block index from its entry, and its exit.
  bool frame_exactly(std::size_t index, const Entry& entry, RowBatch& batch, Entry& exit,
                     std::string& error);
  // With the lock held: block index (the head of the chain) ends at exit;
  // the head moves on past it and past every block after it whose exit
  // its guess gives.
  void settle_locked(std::size_t index, const Entry& exit);
  // With the lock held: frames the block at the head of the chain, which
  // waits for its own thread, so that no thread waits for another to be
  // scheduled. Returns false when another thread does that already.
  bool help_locked(std::unique_lock<std::mutex>& lock);

  std::shared_ptr<const InputSource> source_;
  RowFramer::Rules rules_;
  bool bom_pending_;     // the first row may begin with a byte order mark
  std::uint64_t first_;  // where the first row begins
  std::uint64_t end_;    // the size of the input when it was opened
  std::uint64_t block_bytes_;
  std::size_t blocks_;

  std::mutex mutex_;
  std::condition_variable settled_;
  // The blocks from the head of the chain on, and those before it whose
  // thread has not yet taken its entry: a few, as many as are in flight.
  std::map<std::size_t, Slot> slots_;
  std::size_t head_ = 0;  // the first block whose exit is not known
};

}  // namespace kvpay::cli
