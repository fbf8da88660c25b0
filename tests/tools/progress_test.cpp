// The progress line: it fits the terminal, keeps its name and the share
// done longest, groups its counts, says 100% only of a run that has ended,
// and never says "about 0 s left"; and the delay it is given.
#include "output/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace kvpay::cli::test {
namespace {

TEST(ProgressLine, FitsEveryWidthAndDropsTheBarFirst) {
  const struct {
    std::uint64_t rows;
    double seconds;
    std::uint64_t done, total;
    const char* rows_text;  // as the line writes the rows
    const char* share;      // the share done, or "" for an input of unknown size
  } runs[] = {{837633, 3.2, 66'000'000, 132'000'000, "837,633 rows", " 50%"},
              {10, 0.6, 0, 0, "10 rows", ""},
              {999'999'999, 1234.5, 1, 1000, "999,999,999 rows", "  0%"},
              {5, 0.7, 999, 1000, "5 rows", " 99%"},
              {1'000'000, 2.0, 995, 1000, "1,000,000 rows", " 99%"},
              {1024, 0.5, 1000, 1000, "1,024 rows", " 99%"}};  // the last rows still to go
  for (const auto& r : runs)
    for (std::size_t width : {0, 1, 2, 10, 20, 40, 60, 80, 200}) {
      const std::string text = Progress::line(r.rows, r.seconds, r.done, r.total, width);
      SCOPED_TRACE(std::to_string(width) + ": " + text);
      EXPECT_LE(text.size(), width > 0 ? width - 1 : 0);
      EXPECT_EQ(text.find("about 0 s left"), std::string::npos);
      EXPECT_EQ(text.find("100%"), std::string::npos);
      if (width >= 10) {
        EXPECT_EQ(text.rfind("kvpay: ", 0), 0u);
      }
      if (width >= 40) {
        EXPECT_NE(text.find(r.share), std::string::npos);
        EXPECT_NE(text.find(r.rows_text), std::string::npos);
      }
      if (width >= 200) {
        EXPECT_NE(text.find(" rows/s"), std::string::npos);
      }
      if (text.find('[') != std::string::npos) {
        EXPECT_NE(text.find('%'), std::string::npos);  // the share goes with the bar
        EXPECT_EQ(text.find("[########################]"), std::string::npos);
      }
    }
}

TEST(ProgressLine, TakesItsDelayInSecondsToTheMillisecond) {
  const struct {
    const char* text;
    long long millis;  // -1: refused
  } cases[] = {{"0", 0},         {"2", 2000},
               {"0.25", 250},    {".5", 500},
               {"1.", 1000},     {"3600", 3600000},
               {"0.001", 1},     {"", -1},
               {".", -1},        {"-1", -1},
               {"1e3", -1},      {"0.0001", -1},
               {"3600.001", -1}, {"99999999999999999999", -1},
               {" 1", -1},       {"1 ", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto delay = Progress::delay(c.text);
    if (c.millis < 0) {
      EXPECT_FALSE(delay.has_value());
    } else {
      ASSERT_TRUE(delay.has_value());
      EXPECT_EQ(delay->count(), c.millis);
    }
  }
}

}  // namespace
}  // namespace kvpay::cli::test
