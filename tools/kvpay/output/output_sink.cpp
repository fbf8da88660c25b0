#include "output/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "output/stop_signals.h"

namespace kvpay::cli {

namespace {

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The file that a temporary file should replace: path, or the file a
// symbolic link at path leads to. Empty when path is to be opened as it is:
// when it is there but is not a regular file (a device, a pipe, a
// directory), has other names (hard links, which a new file would leave
// with the old content), is one of the names of an open file (/dev/stdout,
// /proc/self/fd/1), or cannot be resolved.
std::string replaced_file(const std::string& path, struct stat& st, bool& exists) {
  if (starts_with(path, "/dev/") || starts_with(path, "/proc/")) return {};
  exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) return {};
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  if (!exists) return {};  // a link to nothing: created through it, as before
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// A new file next to target, with the permissions target has (or a new
// file would get); -1 when none can be made there.
int make_temporary(const std::string& target, const struct stat& st, bool exists,
                   std::string& temporary) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = dir + "." + base + ".kvpay-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only the owner's own files, or root, can be given away: the new file
      // is then the user's, as a file the user creates is.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    // The temporary file keeps mkostemp's 0600.
  }
  temporary = std::move(pattern);
  return fd;
}

}  // namespace

std::unique_ptr<OutputSink> OutputSink::open(const std::string& path, std::string& error) {
  if (path == "-")
    return std::unique_ptr<OutputSink>(new OutputSink(STDOUT_FILENO, false, "<stdout>"));
  struct stat st {};
  bool exists = false;
  const std::string target = replaced_file(path, st, exists);
  if (!target.empty()) {
    std::string temporary;
    const int fd = make_temporary(target, st, exists, temporary);
    if (fd >= 0) {
      watch_stop_signals();
      stop_signals_remove(temporary, path);
      return std::unique_ptr<OutputSink>(new OutputSink(fd, true, path, target, temporary));
    }
    // No file can be made beside it (a directory that is not writable, say):
    // the file is written in place, as a plain open would.
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<OutputSink>(new OutputSink(fd, true, path));
}

OutputSink::~OutputSink() {
  if (owned_) ::close(fd_);
  discard();
}

void OutputSink::discard() {
  if (temporary_.empty()) return;
  stop_signals_keep();
  ::unlink(temporary_.c_str());
  temporary_.clear();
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
  if (owned_) {
    owned_ = false;
    if (::close(fd_) != 0 && error_.empty()) error_ = name_ + ": " + std::strerror(errno);
  }
  if (temporary_.empty()) return error_.empty();
  if (!error_.empty()) {
    discard();
    return false;
  }
  stop_signals_keep();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = name_ + ": " + std::strerror(errno);
    discard();
    return false;
  }
  temporary_.clear();
  return true;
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
  struct stat a {
  }, b{};
  const int got = other == "-" ? ::fstat(STDIN_FILENO, &b) : ::stat(other.c_str(), &b);
  if (::stat(path.c_str(), &a) != 0 || got != 0 || !S_ISREG(b.st_mode)) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace kvpay::cli
