// Between a connection, which receives a batch's body and sends its answer
// asynchronously, and the thread that prices the batch, which reads and
// writes as if from a file. The connection reads the body ahead of the
// pricer until most_unread bytes wait, and the pricer waits while
// most_unsent bytes of its answer are unsent (or, once the connection has
// handed it the socket, while the socket takes no more), so a batch holds
// a bounded part of its body and of its answer, whatever its size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "serve/socket_writer.h"

namespace kvpay::serve {

// Of rows ending at row_ends (in order), how many end within the first
// bytes bytes.
std::size_t rows_within(std::span<const std::size_t> row_ends, std::size_t bytes);

class BatchChannel {
 public:
  // wake is called, from the pricer's thread, whenever the connection has
  // something to do (see Work); it must hand over to the connection's own
  // thread and return at once.
  BatchChannel(std::function<void()> wake, std::size_t most_unread, std::size_t most_unsent)
      : wake_(std::move(wake)), most_unread_(most_unread), most_unsent_(most_unsent) {}

  // ---- the pricer's side
  // Up to n body bytes: the count, 0 at the end of the body, or -1 with
  // error set when the connection failed.
  long read(char* dest, std::size_t n, std::string& error);
  // Starts the answer: 200 with this content type, streamed.
  void begin(std::string_view content_type);
  // Refuses the batch before any of the answer was sent (a bad CSV header).
  void refuse(unsigned status, std::string message);
  // Queues answer bytes holding rows claims, or once the connection handed
  // over its socket writes them there; false once the connection failed
  // or the write did.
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
    std::string unsent;                        // answer bytes to send now
    std::vector<std::size_t> unsent_row_ends;  // where each claim's answer in unsent ends
    bool write_failed = false;                 // the pricer's write failed: close
    bool write_timed_out = false;              // it failed as the peer did not read in time
    bool finished = false;                     // after unsent: the answer is over
    bool ok = false;
  };
  // What is to be done now; each part is handed out once.
  Work take_work();
  // The answer bytes, and the claims they answer, that the pricer wrote to
  // the socket itself since the last call.
  struct Written {
    std::size_t bytes = 0, rows = 0;
  };
  Written take_written();
  // Calls done, with what the pricer wrote and was not taken, once the
  // pricer has ended (at once if it has): a write of its own may be under
  // way until then.
  void when_pricer_ends(std::function<void(Written)> done);
  // ---- the pricer's thread, at its very end
  void pricer_ended();
  // Body bytes that arrived; last at the end of the body. more_soon: more
  // are there to be read at once, so a waiting pricer is woken only once
  // a good part of the buffer is filled (each wake costs the connection's
  // thread a system call). True when the connection should read on at
  // once; else it waits for wants_body.
  bool give_body(std::string_view bytes, bool last, bool more_soon = false);
  // The unsent bytes taken in buffer were sent; its storage is kept for
  // later answer bytes, so that a large buffer is not allocated for each.
  void sent(std::string& buffer);
  // The connection failed or closed: the pricer's reads and sends fail.
  void fail();
  // As fail(), and a write of the pricer's to the socket under way ends at
  // once, the socket shut down: at the end of the service.
  void cut();
  // From now on the pricer writes its answer bytes through writer itself;
  // false (writer unused) while answer bytes wait for the connection, which
  // sends those first and may then try again.
  bool write_directly(std::unique_ptr<SocketWriter>& writer);

 private:
  // Hands over to the connection, unless a hand-over is already on its
  // way (it takes all the work there is when it comes).
  void wake(std::unique_lock<std::mutex>& lock);

  std::function<void()> wake_;
  const std::size_t most_unread_;
  const std::size_t most_unsent_;
  std::mutex mutex_;
  // The pricer waits for body bytes on one, for room in the answer on the
  // other; each is notified only when it is waited on, so that the
  // connection's thread makes no futex call for every block it hands over.
  std::condition_variable body_cv_, room_cv_;
  int body_waiters_ = 0, room_waiters_ = 0;
  bool wake_posted_ = false;  // a hand-over not yet taken
  std::string body_;          // arrived, not yet read
  std::size_t body_read_ = 0;
  bool paused_ = false;  // the connection stopped reading, the buffer full
  bool body_end_ = false;
  bool failed_ = false;
  Work work_;
  std::size_t in_flight_ = 0;             // bytes taken by the connection, not yet sent
  std::string spare_;                     // storage for the next unsent bytes
  std::unique_ptr<SocketWriter> writer_;  // set once the pricer writes itself
  Written written_;                       // through writer_, not yet taken
  bool pricer_ended_ = false;
  std::function<void(Written)> on_pricer_end_;
};

}  // namespace kvpay::serve
