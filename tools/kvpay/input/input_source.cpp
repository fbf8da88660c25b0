#include "input/input_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input/decompressor.h"
#include "input/read_ahead.h"

namespace kvpay::cli {

std::unique_ptr<InputSource> InputSource::open(const std::string& path, std::string& error) {
  const bool is_stdin = path == "-";
  const int fd = is_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const std::string name = is_stdin ? "<stdin>" : path;
  if (fd < 0) {
    error = name + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = name + ": " + (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : std::strerror(errno));
    if (!is_stdin) ::close(fd);
    return nullptr;
  }
  const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  std::unique_ptr<InputSource> source(
      new InputSource(fd, !is_stdin, name, size, S_ISREG(st.st_mode)));
  if (S_ISREG(st.st_mode)) {
    // Standard input may be a file read from part way.
    source->start_ = ::lseek(fd, 0, SEEK_CUR);
    source->opened_seconds_ = st.st_mtim.tv_sec;
    source->opened_nanoseconds_ = st.st_mtim.tv_nsec;
  }
  return source;
}

std::unique_ptr<InputSource> InputSource::from_reader(std::string name, Reader reader,
                                                      std::uint64_t size) {
  // A reader blocks in its own calls, so ready() need not wait on it: it is
  // taken as a source that never pauses.
  std::unique_ptr<InputSource> source(new InputSource(-1, false, std::move(name), size, true));
  source->reader_ = std::move(reader);
  return source;
}

std::unique_ptr<InputSource> InputSource::of_bytes(std::string name, std::string bytes) {
  const std::uint64_t size = bytes.size();
  // The bytes are held as if read ahead; with no descriptor, reads end there.
  // Like a regular file, it never waits for more.
  std::unique_ptr<InputSource> source(new InputSource(-1, false, std::move(name), size, true));
  source->peeked_ = std::move(bytes);
  return source;
}

std::unique_ptr<InputSource> InputSource::decompressed(std::unique_ptr<InputSource> source,
                                                       std::string& error) {
  // One byte more only while they are a start of a magic number: a terminal
  // gives a line at a time. An input that ends within one is compressed
  // data cut short (which the decompressor reports) when its name says it
  // is compressed, else the plain bytes they are.
  Compression kind = Compression::none;
  for (std::size_t want = 1;; ++want) {
    bool more = false;
    const std::string_view head = source->peek(want, error);
    if (!error.empty()) return nullptr;
    kind = compression_from_head(head, more);
    if (more && head.size() < want && compression_from_path(source->name_) != kind)
      kind = Compression::none;
    if (!more || head.size() < want) break;
  }
  if (kind == Compression::none) return source;
  std::unique_ptr<InputSource> out(new InputSource(-1, false, source->name_, 0, source->regular_));
  out->compression_ = kind;
  out->decompressor_ = Decompressor::make(kind, std::move(source));
  // A file is decompressed ahead of its reads, beside the framing of its
  // rows. Not a pipe or a terminal: its thread could wait on them without
  // end when the run stops early.
  if (out->regular_)
    out->read_ahead_ = std::make_unique<ReadAhead>(
        [decompressor = out->decompressor_.get()](char* dest, std::size_t n, std::string& error) {
          return decompressor->read(dest, n, error);
        });
  return out;
}

InputSource::InputSource(int fd, bool owned, std::string name, std::uint64_t size, bool regular)
    : fd_(fd), owned_(owned), name_(std::move(name)), size_(size), regular_(regular) {}

InputSource::~InputSource() {
  if (owned_) ::close(fd_);
}

// n counts from the start of peeked_, not from peeked_pos_, so peek belongs before the first read.
// Whole blocks are kept: peek(1) on a 10000-byte file may hold 4096 bytes. A later peek that reads
// more can move the buffer and invalidate earlier views.
std::string_view InputSource::peek(std::size_t n, std::string& error) {
  while (peeked_.size() < n) {
    char block[4096];
    const long got = read_fd(block, sizeof block, error);
    // A failed read also ends the loop, so a short result means the end only if error is still
    // empty.
    if (got <= 0) break;
    peeked_.append(block, static_cast<std::size_t>(got));
  }
  return std::string_view(peeked_).substr(0, n);
}

long InputSource::read(char* dest, std::size_t n, std::string& error) {
  if (peeked_pos_ < peeked_.size()) {
    // The count may be below n with more to come: with 4096 bytes held, a read of 65536 returns
    // 4096.
    const std::size_t k = std::min(n, peeked_.size() - peeked_pos_);
    std::memcpy(dest, peeked_.data() + peeked_pos_, k);
    peeked_pos_ += k;
    return static_cast<long>(k);
  }
  return read_fd(dest, n, error);
}

bool InputSource::ready(int ms) const {
  if (read_ahead_) return true;  // a file never waits
  if (decompressor_) return peeked_pos_ < peeked_.size() || decompressor_->ready(ms);
  if (regular_ || at_end_ || peeked_pos_ < peeked_.size()) return true;
  struct pollfd p {};
  p.fd = fd_;
  p.events = POLLIN;
  return ::poll(&p, 1, ms) != 0;  // a byte, the end or an error; 0: nothing yet
}

std::string InputSource::changed_since_open() const {
  if (decompressor_) return decompressor_->source().changed_since_open();
  if (!regular_ || fd_ < 0 || reader_) return {};
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return name_ + ": " + std::strerror(errno);
  const bool same = static_cast<std::uint64_t>(st.st_size) == size_ &&
                    st.st_mtim.tv_sec == opened_seconds_ &&
                    st.st_mtim.tv_nsec == opened_nanoseconds_;
  return same ? std::string() : name_ + " changed while it was read";
}

long InputSource::read_at(std::uint64_t offset, char* dest, std::size_t n,
                          std::string& error) const {
  // If standard input began at byte 100 of its file, offset 50 is byte 150.
  const auto at = static_cast<off_t>(static_cast<std::uint64_t>(start_) + offset);
  for (;;) {
    const ssize_t got = ::pread(fd_, dest, n, at);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    error = name_ + ": " + std::strerror(errno);
    return -1;
  }
}

long InputSource::read_fd(char* dest, std::size_t n, std::string& error) {
  if (reader_) return reader_(dest, n, error);
  if (read_ahead_) {
    const long got = read_ahead_->read(dest, n, error);
    // Its thread came to the end of the file before this reader came to the
    // end of its bytes: the file is checked again here, at the end of the
    // rows, as a plain file is.
    if (got == 0 && !at_end_) {
      at_end_ = true;
      if (std::string change = changed_since_open(); !change.empty()) {
        error = std::move(change);
        return -1;
      }
    }
    return got;
  }
  if (decompressor_) return decompressor_->read(dest, n, error);
  if (fd_ < 0 || at_end_) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, dest, n);
    if (got == 0) {
      at_end_ = true;
      // The end of a file that changed is no end of its rows as they were.
      if (std::string change = changed_since_open(); !change.empty()) {
        error = std::move(change);
        return -1;
      }
    }
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    error = name_ + ": " + std::strerror(errno);
    return -1;
  }
}

}  // namespace kvpay::cli
