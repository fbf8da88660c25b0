#include "output/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvpay::cli {

std::unique_ptr<OutputSink> OutputSink::open(const std::string& path, std::string& error) {
  if (path == "-") return std::unique_ptr<OutputSink>(new OutputSink(STDOUT_FILENO, false, "<stdout>"));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<OutputSink>(new OutputSink(fd, true, path));
}

OutputSink::~OutputSink() {
  if (owned_) ::close(fd_);
}

bool OutputSink::write(std::string_view bytes) {
  if (closed_by_reader_ || !error_.empty()) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE)
        closed_by_reader_ = true;
      else
        error_ = name_ + ": " + std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputSink::close() {
  if (!owned_) return error_.empty();
  owned_ = false;
  if (::close(fd_) != 0 && error_.empty()) error_ = name_ + ": " + std::strerror(errno);
  return error_.empty();
}

void to_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool same_file(const std::string& path, const std::string& other) {
  struct stat a {}, b {};
  const int got = other == "-" ? ::fstat(STDIN_FILENO, &b) : ::stat(other.c_str(), &b);
  if (::stat(path.c_str(), &a) != 0 || got != 0 || !S_ISREG(b.st_mode)) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace kvpay::cli
