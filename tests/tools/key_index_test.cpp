// The key index finds every row kept by the hash of its key, whatever the
// collisions of hashes, and gives back each row's bytes as they were: read
// again from a file, or from the spool of an input that cannot be read at
// an offset. Rows past the first table of hashes make it grow.
#include "compare/key_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framed_rows.h"

namespace kvpay::cli {
namespace {

using test::TempFile;

constexpr std::size_t kRows = 3000;      // more than the first table holds
constexpr std::uint64_t kFewHashes = 7;  // so that most rows share a hash

std::string row_text(std::size_t i) { return "row-" + std::to_string(i) + ",x"; }

struct Kept {
  std::uint64_t start = 0;
  std::string text;
};

std::vector<Kept> rows_and_file(std::string& file) {
  std::vector<Kept> rows;
  for (std::size_t i = 0; i < kRows; ++i) {
    rows.push_back({file.size(), row_text(i)});
    file += rows.back().text + "\n";
  }
  return rows;
}

void check_index(const InputSource& source, const std::vector<Kept>& rows) {
  KeyIndex index(source);
  std::string error;
  for (std::size_t i = 0; i < rows.size(); ++i)
    ASSERT_TRUE(
        index.add(i % kFewHashes, rows[i].text, rows[i].start, i + 2, i + 1, i % 3 != 0, error))
        << error;
  ASSERT_EQ(index.size(), rows.size());
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::size_t> asked;
    const std::size_t found = index.find(i % kFewHashes, [&](std::size_t candidate) {
      asked.push_back(candidate);
      EXPECT_TRUE(index.fetch(index.entry(candidate), text, error)) << error;
      return text == rows[i].text;
    });
    ASSERT_EQ(found, i);
    // Only rows of the same hash are asked about, in the order they were added.
    for (std::size_t k = 0; k < asked.size(); ++k)
      EXPECT_EQ(asked[k], i % kFewHashes + k * kFewHashes);
    const KeyIndex::Entry& e = index.entry(i);
    EXPECT_EQ(e.line, i + 2);
    EXPECT_EQ(e.row(), i + 1);
    EXPECT_EQ(e.readable(), i % 3 != 0);
    EXPECT_FALSE(e.paired());
  }
  EXPECT_EQ(index.find(kFewHashes + 1, [](std::size_t) { return true; }), KeyIndex::kNone);

  KeyIndex::Entry& first = index.entry(0);
  first.pair_with(41);
  EXPECT_TRUE(first.paired());
  EXPECT_EQ(first.paired_line(), 41u);
  EXPECT_EQ(first.line, 2u);
}

TEST(KeyIndex, FindsEveryRowOfAFileAndReadsItAgain) {
  std::string content;
  const std::vector<Kept> rows = rows_and_file(content);
  TempFile file(content);
  std::string error;
  std::unique_ptr<InputSource> source = InputSource::open(file.path(), error);
  ASSERT_TRUE(source) << error;
  ASSERT_TRUE(source->positional());
  check_index(*source, rows);
}

TEST(KeyIndex, SpoolsTheRowsOfAnInputThatCannotBeReadAgain) {
  std::string content;
  const std::vector<Kept> rows = rows_and_file(content);
  std::unique_ptr<InputSource> source = InputSource::of_bytes("<bytes>", content);
  ASSERT_FALSE(source->positional());
  check_index(*source, rows);
}

}  // namespace
}  // namespace kvpay::cli
