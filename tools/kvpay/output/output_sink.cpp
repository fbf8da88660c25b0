#include "output/output_sink.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "output/compressor.h"
#include "output/stop_signals.h"

namespace kvpay::cli {

namespace {

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The file that a new file should replace: path, or the file a symbolic
// link at path leads to. Empty when path is to be opened as it is: when it
// is there but is not a regular file (a device, a pipe, a directory), has
// other names (hard links, which a new file would leave with the old
// content), is one of the names of an open file (/dev/stdout,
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

std::string directory_of(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

// The start of the name of a new file beside target: "dir/.base.kvpay-".
std::string hidden_prefix(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, base) + "." + target.substr(base) + ".kvpay-";
}

// Six letters or digits, different at each call.
std::string random_suffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 40);
  std::string out;
  for (int i = 0; i < 6; ++i, bits /= sizeof kChars - 1) out += kChars[bits % (sizeof kChars - 1)];
  return out;
}

// The name under which this process can reach the file open as fd.
std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in dir, or -1 (errno says why). It is named later
// through /proc/self/fd, so without /proc it is not made at all.
int open_unnamed(const std::string& dir) {
#ifdef O_TMPFILE
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::stat(proc_name(fd).c_str(), &st) != 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
#else
  (void)dir;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Gives the new file the permissions target has (or a new file would get)
// and, where allowed, its owner.
void take_mode(int fd, const struct stat& st, bool exists) {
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
    // The new file keeps the 0600 it was made with.
  }
}

// A new file beside target: without a name where the file system allows
// it, else named (temporary). -1 when none can be made there (errno says
// why).
int make_new_file(const std::string& target, std::string& temporary) {
  int fd = open_unnamed(directory_of(target));
  if (fd >= 0) return fd;
  std::string pattern = hidden_prefix(target) + "XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) temporary = std::move(pattern);
  return fd;
}

}  // namespace

std::unique_ptr<OutputSink> OutputSink::open(const std::string& path, std::string& error,
                                             std::optional<CompressionChoice> compress) {
  if (!compress)
    compress = CompressionChoice{path == "-" ? Compression::none : compression_from_path(path)};
  std::unique_ptr<Compressor> compressor;
  if (compress->kind != Compression::none) {
    compressor = Compressor::make(*compress, error);
    if (!compressor) {
      error = (path == "-" ? std::string("<stdout>") : path) + ": " + error;
      return nullptr;
    }
  }
  std::unique_ptr<OutputSink> sink = open_file(path, error);
  if (!sink) return sink;
  sink->compressor_ = std::move(compressor);
  // Not a name of an open file (/dev/stdout), which may be shared with
  // other writers or open for appending.
  struct stat st {};
  sink->positional_ = sink->owned_ && !sink->compressor_ && !starts_with(path, "/dev/") &&
                      !starts_with(path, "/proc/") && ::fstat(sink->fd_, &st) == 0 &&
                      S_ISREG(st.st_mode);
  return sink;
}

std::unique_ptr<OutputSink> OutputSink::open_file(const std::string& path, std::string& error) {
  if (path == "-") return std::unique_ptr<OutputSink>(new OutputSink(STDOUT_FILENO, "<stdout>"));
  struct stat st {};
  bool exists = false;
  const std::string target = replaced_file(path, st, exists);
  if (target.empty()) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = path + ": " + std::strerror(errno);
      return nullptr;
    }
    std::unique_ptr<OutputSink> sink(new OutputSink(fd, path));
    sink->owned_ = true;
    return sink;
  }
  // A regular file is never written in place: a run that stops half way
  // would leave it cut short.
  std::string temporary;
  watch_stop_signals();
  const StopSignalsHeld held;  // until the new file is watched
  const int fd = make_new_file(target, temporary);
  if (fd < 0) {
    error = path + ": cannot make a temporary file in " + directory_of(target) + ": " +
            std::strerror(errno) + (exists ? "; " + path + " left as it was" : std::string());
    return nullptr;
  }
  take_mode(fd, st, exists);
  std::unique_ptr<OutputSink> sink(new OutputSink(fd, path));
  sink->owned_ = true;
  sink->target_ = target;
  sink->unnamed_ = temporary.empty();
  sink->watched_ = stop_signals_watch(path);
  if (!temporary.empty()) stop_signals_temporary(sink->watched_, temporary);
  sink->temporary_ = std::move(temporary);
  return sink;
}

OutputSink::OutputSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

OutputSink::~OutputSink() {
  if (owned_) close_file();  // an unnamed new file goes with it
  discard();
}

bool OutputSink::close_file() {
  owned_ = false;
  // A new file that replaces another is dropped whole after a failure.
  if (failed_at_ && target_.empty() && ::ftruncate(fd_, static_cast<off_t>(*failed_at_)) != 0) {
    // The message of the failed write stands; the file keeps its length.
  }
  return ::close(fd_) == 0;
}

void OutputSink::discard() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  stop_signals_forget(watched_);
  watched_ = -1;
}

bool OutputSink::write(std::string_view bytes) {
  if (!compressor_) return write_bytes(bytes);
  last_written_ = 0;
  if (closed_by_reader_ || !error_.empty()) return false;
  compressed_.clear();
  std::string problem;
  if (!compressor_->add(bytes, compressed_, problem)) {
    error_ = name_ + ": " + problem;
    return false;
  }
  if (!write_bytes(compressed_)) {
    last_written_ = 0;
    return false;
  }
  last_written_ = bytes.size();
  return true;
}

bool OutputSink::write_bytes(std::string_view bytes) {
  last_written_ = 0;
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
    last_written_ += static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::size_t OutputSink::write_at(std::uint64_t offset, std::string_view bytes) {
  // Each write goes out whatever failed before, so that the bytes out
  // before the first failure in the file's order are all there and can be
  // counted.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
      const std::lock_guard lock(error_mutex_);
      if (error_.empty()) error_ = name_ + ": " + why;
      failed_at_ = std::min(failed_at_.value_or(offset + done), offset + done);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool OutputSink::name_new_file() {
  const std::string from = proc_name(fd_);
  const std::string prefix = hidden_prefix(target_);
  const StopSignalsHeld held;  // until a signal would remove the name
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + random_suffix();
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      stop_signals_temporary(watched_, name);
      temporary_ = std::move(name);
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error_ = name_ + ": " + std::strerror(errno);
  return false;
}

bool OutputSink::close() {
  if (replaced_) return true;
  if (compressor_ && error_.empty() && !closed_by_reader_) {
    compressed_.clear();
    std::string problem;
    if (!compressor_->finish(compressed_, problem))
      error_ = name_ + ": " + problem;
    else
      write_bytes(compressed_);
    compressor_.reset();
  }
  // The unnamed file is named while it is still open: it is reached through
  // its descriptor.
  if (unnamed_ && error_.empty()) name_new_file();
  if (owned_ && !close_file() && error_.empty()) error_ = name_ + ": " + std::strerror(errno);
  if (target_.empty()) return error_.empty();
  if (!error_.empty()) {
    discard();
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = name_ + ": " + std::strerror(errno);
    discard();
    return false;
  }
  temporary_.clear();
  replaced_ = true;
  discard();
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

namespace {

// The file path names, "-" being the one open as dash; false when there is none.
bool identify(const std::string& path, int dash, struct stat& st) {
  return (path == "-" ? ::fstat(dash, &st) : ::stat(path.c_str(), &st)) == 0;
}

bool is_terminal(const std::string& path, int dash) {
  if (path == "-") return ::isatty(dash) != 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = ::isatty(fd) != 0;
  ::close(fd);
  return terminal;
}

bool same(const std::string& path, int path_dash, const std::string& other, int other_dash) {
  struct stat a {
  }, b{};
  if (!identify(path, path_dash, a) || !identify(other, other_dash, b)) return false;
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return false;
  // A device is shared by every name that opens it (/dev/null) and holds no
  // rows to overwrite; a terminal is the one device that is both where the
  // rows are typed and where they would go.
  return !S_ISCHR(b.st_mode) || is_terminal(other, other_dash);
}

}  // namespace

bool same_file(const std::string& path, const std::string& other) {
  return same(path, STDOUT_FILENO, other, STDIN_FILENO);
}

bool same_written_file(const std::string& path, const std::string& other) {
  return same(path, STDOUT_FILENO, other, STDOUT_FILENO);
}

}  // namespace kvpay::cli
