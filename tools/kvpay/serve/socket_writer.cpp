/*
 * Sends each piece of a body with gathered, non-blocking sends, and waits in poll whenever the
 * socket has no room. A write goes round that loop until every part is out, the deadline passes or
 * the socket fails. It keeps the count of body bytes sent up to date, so the count still holds
 * after a failure.
 */
#include "serve/socket_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace kvpay::serve {

SocketWriter::SocketWriter(int socket, std::chrono::milliseconds patience, bool chunked)
    : fd_(::fcntl(socket, F_DUPFD_CLOEXEC, 0)), patience_(patience), chunked_(chunked) {}

SocketWriter::~SocketWriter() { close(); }

void SocketWriter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SocketWriter::shut_down() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool SocketWriter::write(std::string_view bytes) {
  taken_ = 0;
  if (fd_ < 0) return false;
  if (bytes.empty()) return true;  // an empty chunk would end the body
  // Room enough for a 64-bit size: 16 hex digits, CR, LF and the terminating null make 19.
  char size_line[24];
  const int size_length = std::snprintf(size_line, sizeof size_line, "%zx\r\n", bytes.size());
  static const char kEnd[] = "\r\n";
  iovec parts[3] = {{size_line, static_cast<std::size_t>(size_length)},
                    {const_cast<char*>(bytes.data()), bytes.size()},
                    {const_cast<char*>(kEnd), 2}};
  // Unchunked, only the bytes themselves.
  iovec* next = chunked_ ? parts : parts + 1;
  int left = chunked_ ? 3 : 1;
  // One deadline covers the whole write; partial progress does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + patience_;
  std::size_t sent = 0;
  while (left > 0) {
    msghdr message{};
    message.msg_iov = next;
    message.msg_iovlen = static_cast<std::size_t>(left);
    // MSG_DONTWAIT applies to this call alone, whereas O_NONBLOCK would also change the
    // connection's descriptor, which shares its status flags. MSG_NOSIGNAL turns a SIGPIPE into an
    // error return.
    const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (wait.count() <= 0) {
        timed_out_ = true;
        return false;
      }
      pollfd p{fd_, POLLOUT, 0};
      // The cast rounds down, so one is added: with 2.7 ms left, poll waits 3 rather than waking
      // early.
      const int ready = ::poll(&p, 1, static_cast<int>(wait.count()) + 1);
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      continue;
    }
    auto done = static_cast<std::size_t>(n);
    sent += done;
    // The chunk's size line comes first: what went out of the bytes.
    const std::size_t framing = chunked_ ? static_cast<std::size_t>(size_length) : 0;
    // Five bytes go out as "5\r\n", the bytes, "\r\n": after 6 sent, 3 are taken; after 10, min
    // caps 7 at 5.
    taken_ = std::min(bytes.size(), sent > framing ? sent - framing : 0);
    while (left > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

}  // namespace kvpay::serve
