/*
 * Formats the record of one ended request as a line of text. access_line appends its fields in a
 * fixed order, with the time from rfc3339 and the reason for the end from end_name. An empty
 * method, path or id and a zero status become "-", so the later fields keep their places.
 */
#include "serve/access_log.h"

#include <ctime>

namespace kvpay::serve {
namespace {

// n as exactly width digits, zeros in front.
std::string padded(long long n, std::size_t width) {
  std::string digits = std::to_string(n);
  // A number longer than width is kept whole, not cut.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string_view end_name(RequestEnd end) {
  switch (end) {
    case RequestEnd::complete:
      return "complete";
    case RequestEnd::client_left:
      return "client-left";
    case RequestEnd::timed_out:
      return "timeout";
    case RequestEnd::malformed:
      return "malformed";
    case RequestEnd::failed:
      return "failed";
    case RequestEnd::shutdown:
      return "shutdown";
  }
  return "unknown";
}

std::string rfc3339(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Seconds and fraction both come from this one count, so they agree: 1500 gives second 1 and
  // ".500".
  const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return padded(utc.tm_year + 1900, 4) + "-" + padded(utc.tm_mon + 1, 2) + "-" +
         padded(utc.tm_mday, 2) + "T" + padded(utc.tm_hour, 2) + ":" + padded(utc.tm_min, 2) + ":" +
         padded(utc.tm_sec, 2) + "." + padded(millis % 1000, 3) + "Z";
}

std::string access_line(const RequestRecord& r, std::chrono::system_clock::time_point when) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(r.took).count();
  std::string line = rfc3339(when) + " kvpay serve: ";
  line += r.method.empty() ? std::string_view("-") : r.method;
  line += ' ';
  line += r.path.empty() ? std::string_view("-") : r.path;
  line += ' ';
  line += r.status == 0 ? std::string("-") : std::to_string(r.status);
  // Without the padding 1005 microseconds would read as 1.5 ms; with it they give 1.005.
  line += ' ' + std::to_string(r.bytes) + ' ' + std::to_string(micros / 1000) + '.' +
          padded(micros % 1000, 3) + " ms rows=" + std::to_string(r.rows) + " end=";
  line += end_name(r.end);
  line += " id=";
  line += r.id.empty() ? std::string_view("-") : r.id;
  line += '\n';
  return line;
}

}  // namespace kvpay::serve
