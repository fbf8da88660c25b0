// The access log's line for one request, written when the request ends
// however it ends: answered whole, cut off by the client, a deadline or
// the shutdown. It says what was answered (status, bytes, rows) and why
// the request ended, never a claim's contents.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kvpay::serve {

// Why a request ended.
enum class RequestEnd {
  complete,     // the answer was sent whole
  client_left,  // the client closed or reset the connection
  timed_out,    // a read or write of the request passed its deadline
  malformed,    // its body broke off unreadably after the answer began
  failed,       // the pricing of its batch stopped before the end
  shutdown,     // cut off when the service stopped
};

std::string_view end_name(RequestEnd end);

struct RequestRecord {
  std::string_view method, path, id;
  unsigned status = 0;  // 0: no answer was begun
  std::size_t bytes = 0;
  std::size_t bytes_in = 0;  // of the request's body
  std::size_t rows = 0;      // claims answered (a sweep: its points)
  std::chrono::steady_clock::duration took{};
  RequestEnd end = RequestEnd::complete;
};

// The time as RFC 3339 in UTC, to the millisecond: 2027-01-03T11:27:02.123Z.
std::string rfc3339(std::chrono::system_clock::time_point when);

// One line, with its newline: the time, then
// `kvpay serve: POST /v1/price 200 886 0.213 ms rows=1 end=complete id=ID`.
std::string access_line(const RequestRecord& record, std::chrono::system_clock::time_point when);

}  // namespace kvpay::serve
