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
constexpr std::size_t kFirstSlots = 1024;
// The table grows when three quarters of it are used: 4 bytes a slot are 5.3
// to 10.7 bytes a row.
constexpr std::size_t kMostPerCent = 75;

std::string spool_error(const char* what, int error) {
  return std::string("the spool of rows to pair: ") + what + ": " + std::strerror(error);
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
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    std::size_t at = static_cast<std::size_t>(entries_[index].hash) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = static_cast<std::uint32_t>(index + 1);
  }
  slots_ = std::move(slots);
}

bool KeyIndex::add(std::uint64_t hash, std::string_view text, std::uint64_t start,
                   std::uint64_t line, std::uint64_t row, bool readable, std::string& error) {
  if (entries_.size() >= UINT32_MAX - 1) {
    error = "more than " + std::to_string(UINT32_MAX - 1) + " rows to pair by key";
    return false;
  }
  Entry entry;
  entry.hash = hash;
  entry.offset = start;
  if (!source_.positional() && !spool(text, entry.offset, error)) return false;
  entry.line = line;
  entry.row_or_paired_line = row;
  entry.length = static_cast<std::uint32_t>(text.size());
  entry.readable = readable;
  entries_.push_back(entry);
  if (entries_.size() * 100 > slots_.size() * kMostPerCent) {
    grow();
    return true;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = static_cast<std::uint32_t>(entries_.size());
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
  offset = spooled_ + spool_buffer_.size();
  spool_buffer_.append(text);
  return spool_buffer_.size() < kSpoolBuffer || flush_spool(error);
}

bool KeyIndex::flush_spool(std::string& error) {
  std::size_t done = 0;
  while (done < spool_buffer_.size()) {
    const ssize_t n = ::pwrite(spool_fd_, spool_buffer_.data() + done, spool_buffer_.size() - done,
                               static_cast<off_t>(spooled_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = spool_error("write", n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  spooled_ += done;
  spool_buffer_.clear();
  return true;
}

bool KeyIndex::fetch(const Entry& entry, std::string& text, std::string& error) const {
  text.resize(entry.length);
  if (source_.positional()) {
    std::size_t done = 0;
    while (done < text.size()) {
      const long n =
          source_.read_at(entry.offset + done, text.data() + done, text.size() - done, error);
      if (n < 0) return false;
      if (n == 0) {
        error = source_.name() + ": ended before a row read again (was it changed?)";
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  if (entry.offset >= spooled_) {  // still in the buffer
    text.assign(spool_buffer_, static_cast<std::size_t>(entry.offset - spooled_), entry.length);
    return true;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pread(spool_fd_, text.data() + done, text.size() - done,
                              static_cast<off_t>(entry.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = spool_error("read", n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kvpay::cli
