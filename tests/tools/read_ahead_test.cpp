// Bytes produced on the read-ahead thread come out whole and in order,
// whatever the size of the reads; a failure comes after every byte produced
// before it; a reader that stops early lets the thread go.
#include "input/read_ahead.h"

#include <gtest/gtest.h>

#include <string>

namespace kvpay::cli {
namespace {

// A producer of the bytes of text, at most step at a time, then end_status
// (0, or -1 with "failed").
ReadAhead::Produce bytes_of(const std::string& text, std::size_t step, long end_status) {
  return [text, step, end_status, at = std::size_t{0}](char* dest, std::size_t n,
                                                       std::string& error) mutable -> long {
    if (at == text.size()) {
      if (end_status < 0) error = "failed";
      return end_status;
    }
    const std::size_t k = std::min({n, step, text.size() - at});
    text.copy(dest, k, at);
    at += k;
    return static_cast<long>(k);
  };
}

std::string numbered(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += std::to_string(i) + "\n";
  return text;
}

TEST(ReadAhead, GivesEveryByteInOrderThenTheEnd) {
  const std::string text = numbered(300000);  // some blocks of the thread
  for (std::size_t step : {1000u, 70000u, 1u << 20}) {
    for (std::size_t n : {3u, 65536u, 1u << 20}) {
      SCOPED_TRACE("produced " + std::to_string(step) + " at a time, read " + std::to_string(n));
      ReadAhead ahead(bytes_of(text, step, 0));
      std::string read, block(n, '\0'), error;
      long got = 0;
      while ((got = ahead.read(block.data(), n, error)) > 0)
        read.append(block.data(), static_cast<std::size_t>(got));
      EXPECT_EQ(got, 0);
      EXPECT_EQ(read, text);
      EXPECT_EQ(ahead.read(block.data(), n, error), 0);  // the end stays
    }
  }
}

TEST(ReadAhead, AFailureComesAfterTheBytesBeforeIt) {
  const std::string text = numbered(100000);
  ReadAhead ahead(bytes_of(text, 5000, -1));
  std::string read, block(4096, '\0'), error;
  long got = 0;
  while ((got = ahead.read(block.data(), block.size(), error)) > 0)
    read.append(block.data(), static_cast<std::size_t>(got));
  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, "failed");
  EXPECT_EQ(read, text);
}

TEST(ReadAhead, AReaderThatStopsEarlyLetsTheThreadGo) {
  // Endless bytes: the thread is stopped between its blocks, not at an end.
  std::size_t produced = 0;
  {
    ReadAhead ahead([&produced](char* dest, std::size_t n, std::string&) -> long {
      std::fill(dest, dest + n, 'x');
      produced += n;
      return static_cast<long>(n);
    });
    char byte;
    std::string error;
    ASSERT_EQ(ahead.read(&byte, 1, error), 1);
  }
  EXPECT_GT(produced, 0u);
}

}  // namespace
}  // namespace kvpay::cli
