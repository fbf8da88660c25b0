/*
 * Keeps a small entry for each row and finds it through a table of slots probed one after another.
 * add settles where the row's bytes can be read again, packs that into an entry and links it into
 * the table; grow rebuilds the table from the hashes alone. fetch goes the other way, from an
 * entry to the bytes in the source, the spool file or the buffer not yet written. Equal hashes
 * don't prove equal keys, so callers of find must compare the keys. Nothing here locks: calls to
 * add must come one at a time and be finished before other threads fetch.
 */
#include "compare/key_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace kvpay::cli {
namespace {

constexpr std::size_t kSpoolBuffer = std::size_t{1} << 20;
// Must be a power of two: the slot is picked with size - 1 as a mask, and doubling keeps it so.
constexpr std::size_t kFirstSlots = 1024;
// The table grows when three quarters of it are used: 4 bytes a slot are 5.3
// to 10.7 bytes a row.
constexpr std::size_t kMostPerCent = 75;

std::string spool_error(const char* what, int error) {
  return std::string("the spool of rows to pair: ") + what + ": " + std::strerror(error);
}

// Calls step(done) until size bytes are done: step returns the count it did,
// or -1 with errno set. False, with error set, when one fails or does none.
template <class Step>
bool whole(std::size_t size, const char* what, std::string& error, Step&& step) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = step(done);
    if (n < 0 && errno == EINTR) continue;
    // A step that does nothing would repeat forever, and it sets no errno, so it is reported as
    // EIO.
    if (n <= 0) {
      error = spool_error(what, n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::uint64_t KeyIndex::hash_of(std::string_view key) {
  return static_cast<std::uint64_t>(std::hash<std::string_view>{}(key));
}

KeyIndex::~KeyIndex() {
  if (spool_fd_ >= 0) ::close(spool_fd_);
}

void KeyIndex::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? kFirstSlots : 2 * slots_.size(), 0);
  const std::size_t mask = slots.size() - 1;
  // Entries go back in the order added, which keeps rows of equal hash in that order for find.
  for (std::size_t index = 0; index < size_; ++index) {
    std::size_t at = static_cast<std::size_t>(entry(index).hash) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = static_cast<std::uint32_t>(index + 1);
  }
  slots_ = std::move(slots);
}

bool KeyIndex::add(std::uint64_t hash, std::string_view text, std::uint64_t start,
                   std::uint64_t line, std::uint64_t row, bool readable, std::string& error) {
  if (size_ >= UINT32_MAX - 1) {
    error = "more than " + std::to_string(UINT32_MAX - 1) + " rows to pair by key";
    return false;
  }
  std::uint64_t offset = start;
  if (!source_.positional() && !spool(text, offset, error)) return false;
  // 42 bits are left for the offset, 4096 GiB; the shift below would silently drop higher ones.
  if (offset >> (64 - kOffsetShift) != 0) {
    error = source_.name() + ": a row to pair by key lies beyond the first " +
            std::to_string(std::uint64_t{1} << (64 - kOffsetShift - 30)) + " GiB";
    return false;
  }
  if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<Entry[]>(kBlock));
  Entry& e = entry(size_++);
  // A readable row of 50 bytes at offset 100 gets the place 100 * 2^22 + 50 * 2 + 1.
  e.hash = hash;
  // A row is never longer than kMaxRowBytes (2^20), within the length's 21 bits.
  e.place = offset << kOffsetShift | (static_cast<std::uint64_t>(text.size()) & kLengthMask) << 1 |
            (readable ? 1 : 0);
  e.line = line;
  e.row_or_paired_line = row;
  // With 1024 slots the 769th row makes the table grow. An empty table grows on the first row, and
  // grow links the new entry too, hence the early return.
  if (size_ * 100 > slots_.size() * kMostPerCent) {
    grow();
    return true;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = static_cast<std::uint32_t>(size_);
  return true;
}

bool KeyIndex::spool(std::string_view text, std::uint64_t& offset, std::string& error) {
  if (spool_fd_ < 0) {
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kvpay-pairing-XXXXXX";
    spool_fd_ = ::mkstemp(path.data());
    if (spool_fd_ < 0) {
      error = spool_error(path.c_str(), errno);
      return false;
    }
    ::unlink(path.c_str());  // gone with the descriptor, whatever ends the run
  }
  // Taken before the append: the row starts after all bytes written and all still buffered.
  offset = spooled_ + spool_buffer_.size();
  spool_buffer_.append(text);
  return spool_buffer_.size() < kSpoolBuffer || flush_spool(error);
}

bool KeyIndex::flush_spool(std::string& error) {
  if (!whole(spool_buffer_.size(), "write", error, [&](std::size_t done) {
        return ::pwrite(spool_fd_, spool_buffer_.data() + done, spool_buffer_.size() - done,
                        static_cast<off_t>(spooled_ + done));
      }))
    return false;
  spooled_ += spool_buffer_.size();
  spool_buffer_.clear();
  return true;
}

bool KeyIndex::fetch(const Entry& entry, std::string& text, std::string& error) const {
  const std::uint64_t offset = entry.offset();
  text.resize(entry.length());
  if (source_.positional()) {
    std::size_t done = 0;
    while (done < text.size()) {
      const long n = source_.read_at(offset + done, text.data() + done, text.size() - done, error);
      if (n < 0) return false;
      if (n == 0) {
        error = source_.name() + ": ended before a row read again (was it changed?)";
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // The buffer is written out whole, after a complete row, so a row lies entirely in the file or
  // entirely in the buffer.
  if (offset >= spooled_) {  // still in the buffer
    text.assign(spool_buffer_, static_cast<std::size_t>(offset - spooled_), entry.length());
    return true;
  }
  // pread leaves the descriptor's position alone, so threads can share it.
  return whole(text.size(), "read", error, [&](std::size_t done) {
    return ::pread(spool_fd_, text.data() + done, text.size() - done,
                   static_cast<off_t>(offset + done));
  });
}

}  // namespace kvpay::cli
