// Which Host values the service admits, for each kind of listening address:
// on a non-loopback address only --allow-host turns the check on.
#include "serve/host_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvpay::serve {
namespace {

struct Case {
  bool loopback_listener;
  std::vector<std::string> allowed;
  const char* host;
  bool admitted;
};

TEST(HostCheck, AdmitsByListenerAndAllowedNames) {
  const std::vector<Case> cases = {
      {true, {}, "127.0.0.1:8042", true},
      {true, {}, "evil.example", false},
      {false, {}, "evil.example", true},
      {false, {}, "", true},
      {false, {"claims.internal"}, "evil.example", false},
      {false, {"claims.internal"}, "Claims.Internal:443", true},
      {false, {"claims.internal"}, "localhost", true},
      {false, {"[fd00::1]"}, "[FD00::1]:8042", true},
      {false, {"[fd00::1]"}, "[fd00::2]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.loopback_listener ? " on loopback" : " elsewhere"));
    EXPECT_EQ(HostCheck(c.loopback_listener, c.allowed).admits(c.host), c.admitted);
  }
}

}  // namespace
}  // namespace kvpay::serve
