/*
 * Decides whether a Host header names this service. host_name reduces a value to a lower-case name
 * without port or brackets; the allowed names go through it once at construction and the header at
 * each check, so that plain string comparison is enough. With checking on, loopback names pass
 * besides the allowed ones.
 */
#include "serve/host_check.h"

#include <algorithm>
#include <boost/asio/ip/address_v6.hpp>

namespace kvpay::serve {
namespace {

// Also true for an empty string: host_name relies on that when there is no port, and
// is_loopback_v4 tests for an empty part itself.
bool all_digits(std::string_view s) {
  return s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Four decimal parts of one to three digits, each at most 255, the first 127.
bool is_loopback_v4(std::string_view name) {
  for (int part = 0; part < 4; ++part) {
    // The last part takes all that is left, so "127.0.0.1.5" ends with "1.5", which is not all
    // digits, and fails.
    const std::size_t dot = part < 3 ? name.find('.') : name.size();
    if (dot == std::string_view::npos) return false;
    const std::string_view digits = name.substr(0, dot);
    if (digits.empty() || digits.size() > 3 || !all_digits(digits)) return false;
    const int value = std::stoi(std::string(digits));
    if (value > 255 || (part == 0 && value != 127)) return false;
    // After the last part dot + 1 lies past the end, and remove_prefix must not be given more than
    // the size.
    name.remove_prefix(std::min(dot + 1, name.size()));
  }
  return true;
}

bool is_loopback_v6(std::string_view name) {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address_v6(std::string(name), ec);
  return !ec && address.is_loopback();
}

}  // namespace

std::optional<std::string> host_name(std::string_view host) {
  std::string_view name = host, port;
  if (host.substr(0, 1) == "[") {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    port = rest.substr(std::min<std::size_t>(1, rest.size()));
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    // An IPv6 address without brackets is cut at its first colon: "::1" leaves an empty name and
    // is refused below.
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  if (name.empty() || !all_digits(port)) return std::nullopt;
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

bool is_loopback_name(std::string_view name) {
  return name == "localhost" || is_loopback_v4(name) || is_loopback_v6(name);
}

HostCheck::HostCheck(bool loopback_listener, const std::vector<std::string>& allowed)
    : checks_(loopback_listener || !allowed.empty()) {
  // An entry's port is dropped as the header's is, so "Example:8042" admits example on any port.
  for (const std::string& a : allowed)
    if (std::optional<std::string> name = host_name(a)) allowed_.push_back(*name);
}

bool HostCheck::admits(std::string_view host) const {
  if (!checks_) return true;
  const std::optional<std::string> name = host_name(host);
  if (!name) return false;
  return is_loopback_name(*name) ||
         std::find(allowed_.begin(), allowed_.end(), *name) != allowed_.end();
}

}  // namespace kvpay::serve
