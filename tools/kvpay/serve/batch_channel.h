// Between a connection, which receives a batch's body and sends its answer
// asynchronously, and the thread that prices the batch, which reads and
// writes as if from a file. The connection reads the body ahead of the
// pricer until most_unread bytes wait; the pricer's answer waits in an
// AnswerSpool (in memory, beyond its bound in a file) until the connection
// sends it, so the pricer never waits for a client that does not read yet
// (one that sends its whole body first), and a batch holds a bounded part
// of its body and of its answer in memory, whatever its size.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "serve/answer_spool.h"

namespace kvpay::serve {

// Of rows ending at row_ends (in order), how many end within the first
// bytes bytes.
std::size_t rows_within(std::span<const std::size_t> row_ends, std::size_t bytes);

class BatchChannel {
 public:
  // wake is called, from the pricer's thread, whenever the connection has
  // something to do (see Work); it must hand over to the connection's own
  // thread and return at once. The answer is held in memory up to
  // most_in_memory bytes, beyond that in a file of at most most_spooled;
  // spooled counts the bytes in the file.
  BatchChannel(std::function<void()> wake, std::size_t most_unread, std::size_t most_in_memory,
               std::uint64_t most_spooled, std::atomic<std::uint64_t>* spooled = nullptr)
      : wake_(std::move(wake)),
        most_unread_(most_unread),
        spool_(most_in_memory, most_spooled, spooled) {}

  // Makes the answer's spool file in dir; false with error set if it cannot.
  bool open_spool(const std::string& dir, std::string& error);

  // ---- the pricer's side
  // Up to n body bytes: the count, 0 at the end of the body, or -1 with
  // error set when the connection failed.
  long read(char* dest, std::size_t n, std::string& error);
  // Starts the answer: 200 with this content type, streamed.
  void begin(std::string_view content_type);
  // Refuses the batch before any of the answer was sent (a bad CSV header).
  void refuse(unsigned status, std::string message);
  // Queues answer bytes; false once the connection failed, or the spool
  // is full or broken (the connection is told; see Work::overflow).
  // row_ends: where each row of bytes ends, so that a write that stops
  // part way counts the rows it got out whole.
  bool send(std::string_view bytes, std::span<const std::size_t> row_ends = {});
  // The answer is complete (ok), or broke off and must not look complete.
  void finish(bool ok);

  // ---- the connection's side
  struct Work {
    bool wants_body = false;  // read the body again (it had stopped, full)
    bool begin = false;       // send the head of the streamed answer
    std::string content_type;
    bool refused = false;  // answer status/message instead, then close
    unsigned status = 0;
    std::string message;
    bool overflow = false;  // the answer has no room to wait: message says why
    bool finished = false;  // once the answer waiting is sent, it is over
    bool ok = false;
  };
  // What is to be done now; each part is handed out once.
  Work take_work();
  // Moves up to most of the answer's waiting bytes into out, and where each
  // row among them ends into row_ends; false with error set when the spool
  // could not be read.
  bool take_answer(std::string& out, std::vector<std::size_t>& row_ends, std::size_t most,
                   std::string& error);
  bool answer_waiting();
  // Body bytes that arrived; last at the end of the body. more_soon: more
  // are there to be read at once, so a waiting pricer is woken only once
  // a good part of the buffer is filled (each wake costs the connection's
  // thread a system call). True when the connection should read on at
  // once; else it waits for wants_body.
  bool give_body(std::string_view bytes, bool last, bool more_soon = false);
  // The connection failed or closed, or the service ends: the pricer's
  // reads and sends fail.
  void fail();

 private:
  // Hands over to the connection, unless a hand-over is already on its
  // way (it takes all the work there is when it comes).
  void wake(std::unique_lock<std::mutex>& lock);

  std::function<void()> wake_;
  const std::size_t most_unread_;
  std::mutex mutex_;
  // The pricer waits for body bytes; it is notified only when it waits, so
  // that the connection's thread makes no futex call for every block it
  // hands over.
  std::condition_variable body_cv_;
  int body_waiters_ = 0;
  bool wake_posted_ = false;  // a hand-over not yet taken
  std::string body_;          // arrived, not yet read
  std::size_t body_read_ = 0;
  bool paused_ = false;  // the connection stopped reading, the buffer full
  bool body_end_ = false;
  bool failed_ = false;
  Work work_;
  AnswerSpool spool_;
};

}  // namespace kvpay::serve
