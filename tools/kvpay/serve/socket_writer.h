// Writes a batch's answer chunks to its connection's socket from the thread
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
  // Duplicates socket; valid() is false when it could not.
  SocketWriter(int socket, std::chrono::milliseconds patience);
  ~SocketWriter();
  SocketWriter(const SocketWriter&) = delete;
  SocketWriter& operator=(const SocketWriter&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Writes bytes as one chunk of a chunked body; false when the peer went
  // away, the socket was shut down, or the chunk was not taken whole within
  // the patience.
  bool write_chunk(std::string_view bytes);
  // Lets go of the descriptor; no write is made after.
  void close();

 private:
  int fd_;
  std::chrono::milliseconds patience_;
};

}  // namespace kvpay::serve
