// Whether a batch's body keeps its least rate, at checks made at given
// times: whole windows of reading are judged, time the service paused is
// not counted.
#include "serve/body_rate.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvpay::serve {
namespace {

using std::chrono::seconds;

TEST(BodyRate, JudgesWholeWindowsOfReading) {
  const BodyRate::Clock::time_point t0{};
  struct Case {
    const char* name;
    std::uint64_t min_rate;
    std::uint64_t bytes;
    seconds paused;  // from 1 s on
    seconds checked_at;
    bool keeps_up;
  };
  const std::vector<Case> cases = {
      {"within the first window", 100, 0, seconds(0), seconds(9), true},
      {"a window with enough", 100, 1000, seconds(0), seconds(10), true},
      {"a window with too little", 100, 999, seconds(0), seconds(10), false},
      {"a late check asks no more", 100, 1000, seconds(0), seconds(25), true},
      {"time paused is not counted", 100, 0, seconds(100), seconds(105), true},
      {"reading after a pause is", 100, 0, seconds(100), seconds(110), false},
      {"no least rate", 0, 0, seconds(0), seconds(1000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyRate rate(c.min_rate, seconds(10), t0);
    rate.received(c.bytes);
    if (c.paused.count() > 0) {
      rate.paused(t0 + seconds(1));
      rate.resumed(t0 + seconds(1) + c.paused);
    }
    EXPECT_EQ(rate.keeps_up(t0 + c.checked_at), c.keeps_up);
  }
}

TEST(BodyRate, EachWindowStartsAfresh) {
  const BodyRate::Clock::time_point t0{};
  BodyRate rate(100, seconds(10), t0);
  rate.received(5000);
  EXPECT_TRUE(rate.keeps_up(t0 + seconds(10)));
  // The bytes of the first window do not count for the second.
  EXPECT_TRUE(rate.keeps_up(t0 + seconds(19)));
  EXPECT_FALSE(rate.keeps_up(t0 + seconds(20)));
}

TEST(BodyRate, APauseUnderWayIsNotCounted) {
  const BodyRate::Clock::time_point t0{};
  BodyRate rate(100, seconds(10), t0);
  rate.paused(t0 + seconds(2));
  EXPECT_TRUE(rate.keeps_up(t0 + seconds(60)));
}

}  // namespace
}  // namespace kvpay::serve
