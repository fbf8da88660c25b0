// What the machine gives writing a file from several threads with no
// pricing: THREADS threads take batches in turn, each fills a buffer of
// BATCH bytes afresh (every byte stored, as a worker formats its rows) and
// writes it at its place in FILE, while it is still in the core's cache,
// until BYTES bytes are written. Prints the seconds from opening the file
// to closing it, so that bench/tool_throughput.sh can read the tool's
// writing against it in the same run, on the same file system, with the
// tool's own batch size:
//
//   kvpay_write_threads THREADS FILE BYTES BATCH
//
// FILE is made anew (an existing one is replaced). Exits 1 when a write
// fails, 2 on a usage error.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes all of bytes at offset; false when a write fails.
bool write_all_at(int fd, const char* bytes, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const long threads = argc == 5 ? std::strtol(argv[1], nullptr, 10) : 0;
  const long long bytes = argc == 5 ? std::strtoll(argv[3], nullptr, 10) : 0;
  const long long batch = argc == 5 ? std::strtoll(argv[4], nullptr, 10) : 0;
  if (threads <= 0 || threads > 4096 || bytes <= 0 || batch <= 0) {
    std::fprintf(stderr, "usage: kvpay_write_threads THREADS FILE BYTES BATCH\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "kvpay_write_threads: %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  const auto batches = static_cast<std::uint64_t>((bytes + batch - 1) / batch);
  std::atomic<std::uint64_t> next = 0;
  std::atomic<bool> failed = false;
  {
    std::vector<std::jthread> workers;
    for (long t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        std::string buffer;
        for (std::uint64_t i = next++; i < batches; i = next++) {
          const std::uint64_t offset = i * static_cast<std::uint64_t>(batch);
          const auto size = static_cast<std::size_t>(
              std::min<long long>(batch, bytes - static_cast<long long>(offset)));
          buffer.assign(size, static_cast<char>('a' + i % 26));
          if (!write_all_at(fd, buffer.data(), buffer.size(), offset)) failed = true;
        }
      });
  }
  if (::close(fd) != 0 || failed) {
    std::fprintf(stderr, "kvpay_write_threads: %s: a write failed\n", argv[2]);
    return 1;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.4f\n", seconds.count());
  return 0;
}
