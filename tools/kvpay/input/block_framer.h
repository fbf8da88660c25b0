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
// publishes where its own rows end, and is done. The rows are so exactly
// those one framer gives over the whole file, as a framer gives the same
// rows from a row start whatever came before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "input/input_source.h"
#include "input/row_framer.h"

namespace kvpay::cli {

// About as many rows as a batch (kBatchRows) of claims, so that the work
// and the memory in flight per block stay those of a batch.
inline constexpr std::size_t kBlockBytes = std::size_t{1} << 17;

class BlockFramer {
 public:
  // Takes up the framing of source, a positional input, where framer stands
  // (after a header row, or at the start), with its rules.
  BlockFramer(std::shared_ptr<const InputSource> source, const RowFramer& framer,
              std::size_t block_bytes = kBlockBytes);

  // The blocks of the input: at least one; the last runs to the end.
  std::size_t blocks() const { return blocks_; }
  // How far into the input block index reaches, for progress.
  std::uint64_t bytes_to(std::size_t index) const;

  // Replaces batch with the rows that begin in block index. Safe to call
  // from several threads at once, each block once; the call for a block
  // waits until the one for the block before has framed it, so the blocks
  // must be handed out in order. Returns false, with error set, when a read
  // failed: the rows before the failure are given, and later blocks give
  // none.
  bool frame(std::size_t index, RowBatch& batch, std::string& error);

 private:
  // Where the next row begins and its line, as published by a block for
  // the next one.
  struct Entry {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    bool failed = false;
  };
  // The first byte after a line feed at or after from and before to, or
  // to; fails on a read error.
  bool line_start(std::uint64_t from, std::uint64_t to, std::uint64_t& start, std::string& error);
  // Frames into batch the rows that begin from offset (a row start, on
  // line) up to before limit; sets exit to the entry of what follows.
  bool frame_from(std::uint64_t offset, std::uint64_t line, bool skip_bom, std::uint64_t limit,
                  RowBatch& batch, Entry& exit, std::string& error);
  Entry wait_for(std::size_t index);
  void publish(std::size_t index, const Entry& exit);

  std::shared_ptr<const InputSource> source_;
  RowFramer::Rules rules_;
  bool bom_pending_;     // the first row may begin with a byte order mark
  std::uint64_t first_;  // where the first row begins
  std::uint64_t end_;    // the size of the input when it was opened
  std::uint64_t block_bytes_;
  std::size_t blocks_;

  std::mutex mutex_;
  std::condition_variable published_;
  std::size_t next_ = 0;  // the block whose entry is known
  Entry entry_;
};

}  // namespace kvpay::cli
