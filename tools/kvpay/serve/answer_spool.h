// The bytes of a batch's answer between the pricer, which makes them, and
// the connection, which sends them as the client reads: the first
// most_in_memory bytes in memory, and, while the client reads slower than
// the pricer writes, the rest in an unlinked temporary file of at most
// most_spooled bytes. Bytes leave in the order they came. Not locked: its
// owner (the batch's channel) holds a lock around every call, which put
// and take, when given it, let go of while they write or read the file, so
// that the one thread that puts and the one that takes do not wait for
// each other's disk I/O (nor for other calls made under that lock).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::serve {

class AnswerSpool {
 public:
  // in_use, when given, is kept counting the bytes waiting in the file
  // (with those of other spools).
  AnswerSpool(std::size_t most_in_memory, std::uint64_t most_spooled,
              std::atomic<std::uint64_t>* in_use = nullptr)
      : most_in_memory_(most_in_memory), most_spooled_(most_spooled), in_use_(in_use) {}
  ~AnswerSpool();
  AnswerSpool(const AnswerSpool&) = delete;
  AnswerSpool& operator=(const AnswerSpool&) = delete;

  // Makes the file in dir, unlinked at once so that nothing is left behind
  // however the service ends; false with error set when it cannot.
  bool open(const std::string& dir, std::string& error);

  enum class Put { ok, full, failed };
  // Appends bytes holding rows ending at row_ends (offsets within bytes):
  // full when the file would grow past most_spooled, failed when it could
  // not be written (error set); the bytes are not kept then.
  Put put(std::string_view bytes, std::span<const std::size_t> row_ends, std::string& error,
          std::unique_lock<std::mutex>* lock = nullptr);
  // Moves up to most of the oldest bytes into out (replacing what it held)
  // and where each row among them ends into row_ends; false with error set
  // when the file could not be read.
  bool take(std::string& out, std::vector<std::size_t>& row_ends, std::size_t most,
            std::string& error, std::unique_lock<std::mutex>* lock = nullptr);
  bool empty() const { return taken_ == total_; }
  // Bytes held in memory and in the file.
  std::size_t in_memory() const { return memory_.size() - memory_read_; }
  std::uint64_t spooled() const { return file_end_ - file_read_; }

 private:
  // A put's rows: where each ends, from the start of the answer.
  struct Rows {
    std::uint64_t start = 0;
    std::vector<std::uint32_t> ends;  // from start
  };

  const std::size_t most_in_memory_;
  const std::uint64_t most_spooled_;
  std::atomic<std::uint64_t>* const in_use_;
  int fd_ = -1;
  // The oldest bytes: memory_ from memory_read_ on; then the file's from
  // file_read_ to file_end_. Once the file holds bytes every new one goes
  // there, until the file is read to its end. Both ends move only once
  // their write or read is done; a write under way (at file_end_) keeps
  // the file from starting over when it is read to its end.
  bool writing_file_ = false;
  std::string memory_;
  std::size_t memory_read_ = 0;
  std::uint64_t file_read_ = 0, file_end_ = 0;
  std::uint64_t taken_ = 0, total_ = 0;  // bytes of the answer taken, and put
  std::deque<Rows> rows_;
};

}  // namespace kvpay::serve
