#include "serve/answer_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvpay::serve {
namespace {

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A new file in dir that no name leads to: O_TMPFILE where the file system
// has it, else a named one removed at once.
int unlinked_file(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = dir + "/kvpay-answer-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

// Lets go of the lock, when there is one, for as long as it lives.
class Unlocked {
 public:
  explicit Unlocked(std::unique_lock<std::mutex>* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->unlock();
  }
  ~Unlocked() {
    if (lock_ != nullptr) lock_->lock();
  }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  std::unique_lock<std::mutex>* lock_;
};

// All size bytes of data written to, or read from, the file at offset at
// by io (pwrite or pread); false when it stops short.
template <class Io, class Byte>
bool whole_at(Io io, int fd, Byte* data, std::size_t size, std::uint64_t at) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = io(fd, data + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

AnswerSpool::~AnswerSpool() {
  if (in_use_ != nullptr) in_use_->fetch_sub(spooled(), std::memory_order_relaxed);
  if (fd_ >= 0) ::close(fd_);
}

bool AnswerSpool::open(const std::string& dir, std::string& error) {
  fd_ = unlinked_file(dir.empty() ? "." : dir);
  if (fd_ < 0) error = reason(("cannot make a file in " + dir).c_str());
  return fd_ >= 0;
}

AnswerSpool::Put AnswerSpool::put(std::string_view bytes, std::span<const std::size_t> row_ends,
                                  std::string& error, std::unique_lock<std::mutex>* lock) {
  if (file_read_ == file_end_ && in_memory() + bytes.size() <= most_in_memory_) {
    if (memory_read_ > 0 && memory_read_ >= memory_.size() / 2) {  // what was taken makes room
      memory_.erase(0, memory_read_);
      memory_read_ = 0;
    }
    memory_.append(bytes);
  } else {
    if (spooled() + bytes.size() > most_spooled_) return Put::full;
    // Past file_end_, where no take reads until the end moves.
    const std::uint64_t at = file_end_;
    writing_file_ = true;
    bool written = false;
    {
      const Unlocked unlocked(lock);
      written = whole_at(::pwrite, fd_, bytes.data(), bytes.size(), at);
    }
    writing_file_ = false;
    if (!written) {
      error = reason("cannot write the answer's spool file");
      return Put::failed;
    }
    file_end_ += bytes.size();
    if (in_use_ != nullptr) in_use_->fetch_add(bytes.size(), std::memory_order_relaxed);
  }
  if (!row_ends.empty()) {
    Rows rows{total_, {}};
    rows.ends.reserve(row_ends.size());
    for (const std::size_t end : row_ends) rows.ends.push_back(static_cast<std::uint32_t>(end));
    rows_.push_back(std::move(rows));
  }
  total_ += bytes.size();
  return Put::ok;
}

bool AnswerSpool::take(std::string& out, std::vector<std::size_t>& row_ends, std::size_t most,
                       std::string& error, std::unique_lock<std::mutex>* lock) {
  out.clear();
  row_ends.clear();
  if (in_memory() > 0) {
    const std::size_t n = std::min(most, in_memory());
    out.assign(memory_, memory_read_, n);
    memory_read_ += n;
    if (memory_read_ == memory_.size()) memory_.clear(), memory_read_ = 0;
  } else if (spooled() > 0) {
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, spooled())));
    bool read = false;
    {
      // Before file_end_, which a put only moves on; nothing else reads.
      const Unlocked unlocked(lock);
      read = whole_at(::pread, fd_, out.data(), out.size(), file_read_);
    }
    if (!read) {
      error = reason("cannot read the answer's spool file");
      out.clear();
      return false;
    }
    file_read_ += out.size();
    if (in_use_ != nullptr) in_use_->fetch_sub(out.size(), std::memory_order_relaxed);
    if (file_read_ == file_end_ &&
        !writing_file_) {  // read to its end: the file starts over, empty
      file_read_ = file_end_ = 0;
      if (::ftruncate(fd_, 0) != 0) {
        // The space is given back when the file is closed; nothing is lost.
      }
    }
  }
  const std::uint64_t from = taken_, to = taken_ + out.size();
  taken_ = to;
  while (!rows_.empty()) {
    Rows& rows = rows_.front();
    auto it = rows.ends.begin();
    for (; it != rows.ends.end() && rows.start + *it <= to; ++it)
      row_ends.push_back(static_cast<std::size_t>(rows.start + *it - from));
    if (it != rows.ends.end()) {
      rows.ends.erase(rows.ends.begin(), it);
      break;
    }
    rows_.pop_front();
  }
  return true;
}

}  // namespace kvpay::serve
