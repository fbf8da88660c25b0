// The rows of one file found again by their key, in bounded memory: per row
// only the hash of its key, where its bytes lie and its place in the file
// (32 bytes, and 5 to 11 more in the table of hashes), never the row
// itself. A row asked for is read again: from the file where it can be read
// at any offset, else from a spool of the rows, written to a temporary file
// as they are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_source.h"

namespace kvpay::cli {

class KeyIndex {
 public:
  // 32 bytes. Workers read hash, place and line while the thread that
  // pairs the rows sets row_or_paired_line: they are apart.
  struct Entry {
    std::uint64_t hash = 0;
    // Where the row's bytes lie, in the file or the spool (from bit 22), its
    // length (bits 1 to 21) and whether it could be read (bit 0).
    std::uint64_t place = 0;
    std::uint64_t line = 0;
    // The row's number in its file while no row is paired with it; then the
    // top bit and the line of the first row paired with it.
    std::uint64_t row_or_paired_line = 0;

    std::uint64_t offset() const { return place >> kOffsetShift; }
    std::size_t length() const { return static_cast<std::size_t>((place >> 1) & kLengthMask); }
    bool readable() const { return (place & 1) != 0; }
    bool paired() const { return (row_or_paired_line & kPairedBit) != 0; }
    std::uint64_t row() const { return row_or_paired_line; }  // while not paired
    std::uint64_t paired_line() const { return row_or_paired_line & ~kPairedBit; }
    void pair_with(std::uint64_t line_paired) { row_or_paired_line = line_paired | kPairedBit; }
  };
  static constexpr int kOffsetShift = 22;
  static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << 21) - 1;
  static constexpr std::uint64_t kPairedBit = std::uint64_t{1} << 63;

  static std::uint64_t hash_of(std::string_view key);

  // Rows of source: read again from it when it can be read at any offset.
  explicit KeyIndex(const InputSource& source) : source_(source) {}
  ~KeyIndex();
  KeyIndex(const KeyIndex&) = delete;
  KeyIndex& operator=(const KeyIndex&) = delete;

  // Keeps a row whose bytes are text, starting at byte start of the source.
  // Returns false and sets error when its bytes cannot be spooled.
  bool add(std::uint64_t hash, std::string_view text, std::uint64_t start, std::uint64_t line,
           std::uint64_t row, bool readable, std::string& error);

  // Calls matches(index) for each row kept whose key has this hash, in the
  // order they were added, until it returns true; returns that index or kNone.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  template <class Matches>
  std::size_t find(std::uint64_t hash, Matches&& matches) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return kNone;
      const std::size_t index = slot - 1;
      if (entry(index).hash == hash && matches(index)) return index;
    }
  }

  std::size_t size() const { return size_; }
  const Entry& entry(std::size_t index) const {
    return blocks_[index >> kBlockShift][index & (kBlock - 1)];
  }
  Entry& entry(std::size_t index) { return blocks_[index >> kBlockShift][index & (kBlock - 1)]; }

  // Reads the bytes of a row kept into text; from any thread once every row
  // is added. Returns false and sets error when they cannot be read.
  bool fetch(const Entry& entry, std::string& text, std::string& error) const;

 private:
  bool spool(std::string_view text, std::uint64_t& offset, std::string& error);
  bool flush_spool(std::string& error);
  void grow();

  const InputSource& source_;
  // The entries in the order added, in blocks that are never moved.
  static constexpr int kBlockShift = 16;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockShift;
  std::vector<std::unique_ptr<Entry[]>> blocks_;
  std::size_t size_ = 0;
  std::vector<std::uint32_t> slots_;  // open addressing: index + 1 of an entry, 0 for none
  int spool_fd_ = -1;
  std::uint64_t spooled_ = 0;  // bytes written to the spool file
  std::string spool_buffer_;   // bytes of the spool not yet written
};

}  // namespace kvpay::cli
