// Bytes made on a thread of their own, a few blocks ahead of their reader:
// the decompression of a compressed file runs beside the framing of its
// rows instead of between the reads. Memory bounded: four blocks.
//
// Only for a producer that never waits without end (a regular file, not a
// pipe): the destructor waits for the producer's call under way to return.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvpay::cli {

class ReadAhead {
 public:
  // produce reads up to n bytes into dest: the count, 0 at the end, or -1
  // with error set. It is called on the thread of this object only.
  using Produce = std::function<long(char* dest, std::size_t n, std::string& error)>;
  explicit ReadAhead(Produce produce);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Reads up to n bytes, in the order produced. Returns the count, 0 at the
  // end, or -1 and sets error (what produce said) once every byte produced
  // before the failure is read.
  long read(char* dest, std::size_t n, std::string& error);

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  void run();

  Produce produce_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block> free_;  // blocks to fill
  std::deque<Block> full_;   // blocks filled, in order
  bool ended_ = false;       // produce gave its end or failed
  long end_status_ = 0;      // 0 or -1
  std::string error_;
  bool stop_ = false;
  Block current_;  // the block being read (the reader's own)
  std::size_t current_pos_ = 0;
  std::thread thread_;
};

}  // namespace kvpay::cli
