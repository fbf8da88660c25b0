// Which names a request's Host header may give. A service on a loopback
// address answers only requests sent to a loopback name, so that a web
// page of another site, whose name was made to resolve to 127.0.0.1, can
// neither read nor use it; further names are admitted by --allow-host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::serve {

class HostCheck {
 public:
  // Admits every Host.
  HostCheck() = default;
  // Checks Host when the service listens on loopback or names were given;
  // then admits the loopback names and those names.
  HostCheck(bool loopback_listener, const std::vector<std::string>& allowed);

  bool admits(std::string_view host) const;

 private:
  bool checks_ = false;
  std::vector<std::string> allowed_;  // lower case, without brackets
};

// The name of a Host value, lower case, without its port or an IPv6
// address's brackets: "LocalHost:8042" gives "localhost", "[::1]:80" gives
// "::1". Nothing when the value is not a name with an optional port.
std::optional<std::string> host_name(std::string_view host);

// localhost, an address of 127.0.0.0/8 in dotted decimal, or ::1.
bool is_loopback_name(std::string_view name);

}  // namespace kvpay::serve
