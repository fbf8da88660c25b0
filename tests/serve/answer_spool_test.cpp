// A batch's answer as it waits for its client: the bytes come out in the
// order they went in, from memory and then from the file, with where each
// row ends, and the file's room is a hard bound.
#include "serve/answer_spool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvpay::serve {
namespace {

std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// Rows "row N\n", put a few at a time.
struct Written {
  std::string bytes;
  std::vector<std::size_t> row_ends;  // from the start of the answer
};

Written put_rows(AnswerSpool& spool, int rows, int per_put) {
  Written all;
  std::string error;
  for (int row = 0; row < rows;) {
    std::string bytes;
    std::vector<std::size_t> ends;
    for (int k = 0; k < per_put && row < rows; ++k, ++row) {
      bytes += "row " + std::to_string(row) + "\n";
      ends.push_back(bytes.size());
      all.row_ends.push_back(all.bytes.size() + bytes.size());
    }
    EXPECT_EQ(spool.put(bytes, ends, error), AnswerSpool::Put::ok) << error;
    all.bytes += bytes;
  }
  return all;
}

Written take_all(AnswerSpool& spool, std::size_t most) {
  Written got;
  std::string out, error;
  std::vector<std::size_t> ends;
  while (!spool.empty()) {
    EXPECT_TRUE(spool.take(out, ends, most, error)) << error;
    EXPECT_LE(out.size(), most);
    for (const std::size_t end : ends) got.row_ends.push_back(got.bytes.size() + end);
    got.bytes += out;
  }
  return got;
}

TEST(AnswerSpool, GivesBackWhatWasPutInOrderWithItsRows) {
  struct Case {
    std::size_t in_memory;
    int per_put;
    std::size_t take;
  };
  const std::vector<Case> cases = {
      {1 << 20, 7, 100},  // all in memory
      {0, 7, 100},        // all in the file
      {40, 3, 17},        // both, takes that split rows
      {40, 50, 1},        // a put larger than the memory, a byte at a time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "in memory " << c.in_memory << ", per put " << c.per_put
                                    << ", take " << c.take);
    AnswerSpool spool(c.in_memory, 1 << 20);
    std::string error;
    ASSERT_TRUE(spool.open(temp_dir(), error)) << error;
    const Written put = put_rows(spool, 200, c.per_put);
    const Written got = take_all(spool, c.take);
    EXPECT_EQ(got.bytes, put.bytes);
    EXPECT_EQ(got.row_ends, put.row_ends);
    EXPECT_EQ(spool.spooled(), 0U);
  }
}

TEST(AnswerSpool, TakesInTurnWithPutsAndStartsTheFileOverOnceDrained) {
  AnswerSpool spool(16, 1 << 20);
  std::string error;
  ASSERT_TRUE(spool.open(temp_dir(), error)) << error;
  Written put, got;
  for (int round = 0; round < 3; ++round) {
    const Written more = put_rows(spool, 20, 4);
    EXPECT_GT(spool.spooled(), 0U);  // past the memory
    const Written taken = take_all(spool, 10);
    EXPECT_EQ(spool.spooled(), 0U);
    EXPECT_EQ(taken.bytes, more.bytes);
    EXPECT_EQ(taken.row_ends, more.row_ends);
  }
  // Drained, the next bytes wait in memory again.
  ASSERT_EQ(spool.put("x\n", {}, error), AnswerSpool::Put::ok);
  EXPECT_EQ(spool.in_memory(), 2U);
}

// One thread puts while another takes, each letting go of the shared
// lock during its file I/O, as a batch's pricer and its connection do:
// the bytes still come out whole and in order, with their rows, whether
// they waited in memory, in the file, or in a file that started over.
TEST(AnswerSpool, PutsAndTakesOnTwoThreadsLettingGoOfTheLockDuringFileIo) {
  AnswerSpool spool(64, 1 << 24);
  std::string error;
  ASSERT_TRUE(spool.open(temp_dir(), error)) << error;
  std::mutex mutex;
  constexpr int kRows = 20000;
  Written put;
  bool all_put = false;
  std::thread putter([&] {
    std::string why;
    for (int row = 0; row < kRows;) {
      std::string bytes;
      std::vector<std::size_t> ends;
      for (int k = 0; k < 5 && row < kRows; ++k, ++row) {
        bytes += "row " + std::to_string(row) + "\n";
        ends.push_back(bytes.size());
        put.row_ends.push_back(put.bytes.size() + bytes.size());
      }
      put.bytes += bytes;
      std::unique_lock lock(mutex);
      EXPECT_EQ(spool.put(bytes, ends, why, &lock), AnswerSpool::Put::ok) << why;
    }
    std::lock_guard lock(mutex);
    all_put = true;
  });
  Written got;
  std::string out, why;
  std::vector<std::size_t> ends;
  for (;;) {
    std::unique_lock lock(mutex);
    if (spool.empty()) {
      if (all_put) break;
      lock.unlock();
      std::this_thread::yield();  // until the putter puts more
      continue;
    }
    ASSERT_TRUE(spool.take(out, ends, 333, why, &lock)) << why;
    for (const std::size_t end : ends) got.row_ends.push_back(got.bytes.size() + end);
    got.bytes += out;
  }
  putter.join();
  EXPECT_EQ(got.bytes, put.bytes);
  EXPECT_EQ(got.row_ends, put.row_ends);
  EXPECT_EQ(spool.spooled(), 0U);
}

TEST(AnswerSpool, RefusesBytesPastItsRoom) {
  AnswerSpool spool(4, 10);
  std::string error;
  ASSERT_TRUE(spool.open(temp_dir(), error)) << error;
  EXPECT_EQ(spool.put("abcd", {}, error), AnswerSpool::Put::ok);        // memory
  EXPECT_EQ(spool.put("0123456789", {}, error), AnswerSpool::Put::ok);  // the file, full
  EXPECT_EQ(spool.put("z", {}, error), AnswerSpool::Put::full);
  const Written got = take_all(spool, 100);
  EXPECT_EQ(got.bytes, "abcd0123456789");  // what was refused is not kept
}

TEST(AnswerSpool, SaysWhyItCannotMakeItsFile) {
  AnswerSpool spool(4, 10);
  std::string error;
  EXPECT_FALSE(spool.open("/nonexistent/dir", error));
  EXPECT_EQ(error.rfind("cannot make a file in /nonexistent/dir: ", 0), 0U) << error;
}

}  // namespace
}  // namespace kvpay::serve
