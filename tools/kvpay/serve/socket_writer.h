// Writes a batch's answer to its connection's socket from the thread
// that produces them, blocking, so that the connection's own thread only
// reads the body: the two directions of a large batch then run in parallel,
// and the answer goes from the pricer's buffer to the socket with no copy.
// It writes through a descriptor of its own (a duplicate of the
// connection's), so that the connection closing its socket never leaves it
// writing to a descriptor reused by another; the connection's shutdown of
// the socket ends its writes.
#pragma once

#include <chrono>
#include <string_view>

namespace kvpay::serve {

class SocketWriter {
 public:
  // Duplicates socket; valid() is false when it could not. chunked: each
  // write is a chunk of a chunked body, else the bytes as they are (a
  // body that the connection's close ends).
  SocketWriter(int socket, std::chrono::milliseconds patience, bool chunked);
  ~SocketWriter();
  SocketWriter(const SocketWriter&) = delete;
  SocketWriter& operator=(const SocketWriter&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Writes bytes (as one chunk, if chunked); false when the peer went
  // away, the socket was shut down, or they were not taken whole within
  // the patience.
  bool write(std::string_view bytes);
  // Of the bytes of the last write, how many the socket took (all of them
  // when it succeeded).
  std::size_t taken() const { return taken_; }
  // The last write failed because the patience ran out (the peer did not
  // read), not because the peer went away.
  bool timed_out() const { return timed_out_; }
  // Lets go of the descriptor; no write is made after.
  void close();
  // Shuts the socket down, from any thread: a write under way ends at once.
  void shut_down();

 private:
  int fd_;
  std::chrono::milliseconds patience_;
  bool chunked_;
  bool timed_out_ = false;
  std::size_t taken_ = 0;
};

}  // namespace kvpay::serve
