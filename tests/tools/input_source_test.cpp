// A regular file that changes between its opening and the end of its
// reading says so: its size or its modification time is no longer what it
// was. A read that comes to its end fails with that message, after the rows
// that were read; an unchanged file, and an input of another kind, read on
// to their end as ever.
#include "input/input_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "framed_rows.h"

namespace kvpay::cli {
namespace {

using test::Row;
using test::TempFile;

const std::string kRows = "id,x\na,1\nb,2\nc,0.6870\n";

void overwrite(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
}

// The same bytes, and a modification time a second after the one it had:
// a change that the size alone does not show, whatever the clock's grain.
void touch_later(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  overwrite(path, kRows);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Change {
  const char* what;
  std::function<void(const std::string&)> make;
  std::string read;  // the bytes the reads give, the first four included
};

std::vector<Change> changes() {
  return {
      {"none", [](const std::string&) {}, kRows},
      // Cut in the middle of the last field: the reads give it cut.
      {"shrinks",
       [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), kRows.size() - 3), 0); },
       kRows.substr(0, kRows.size() - 3)},
      {"grows", [](const std::string& path) { overwrite(path, kRows + "d,4\n"); }, kRows + "d,4\n"},
      {"same size, later time", touch_later, kRows},
  };
}

TEST(InputSource, AFileThatChangesWhileItIsReadEndsInAnError) {
  for (const Change& change : changes()) {
    SCOPED_TRACE(change.what);
    TempFile file(kRows);
    std::string error;
    auto source = InputSource::open(file.path(), error);
    ASSERT_TRUE(source) << error;
    // Reads of four bytes: the change comes after the first.
    char bytes[4];
    std::string read(bytes, static_cast<std::size_t>(source->read(bytes, 4, error)));
    change.make(file.path());
    long got = 0;
    while ((got = source->read(bytes, sizeof bytes, error)) > 0)
      read.append(bytes, static_cast<std::size_t>(got));
    EXPECT_EQ(read, change.read);
    const bool unchanged = std::string(change.what) == "none";
    const std::string message = file.path() + " changed while it was read";
    EXPECT_EQ(got, unchanged ? 0 : -1);
    EXPECT_EQ(error, unchanged ? "" : message);
    EXPECT_EQ(source->changed_since_open(), unchanged ? "" : message);
    // The end is said once: a read after it gives the end.
    EXPECT_EQ(source->read(bytes, sizeof bytes, error), 0);
  }
}

// A framer over such a file gives its rows, the last as it was read, and
// then the error, which ends the input as a failed read does.
TEST(InputSource, TheFramerOfAChangedFileGivesItsRowsAndTheError) {
  TempFile file(kRows);
  std::string error;
  auto source = InputSource::open(file.path(), error);
  ASSERT_TRUE(source) << error;
  RowFramer framer(*source, RowFramer::Framing::csv, true, kMaxRowBytes, true);
  RowBatch batch;
  ASSERT_TRUE(framer.next_row(batch));
  ASSERT_EQ(::truncate(file.path().c_str(), kRows.size() - 3), 0);
  std::vector<Row> rows;
  while (framer.next_batch(batch, kBatchRows, kBatchBytes)) test::append_rows(batch, rows);
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(framer.error(), file.path() + " changed while it was read");
}

TEST(InputSource, OnlyARegularFileReadThroughItsDescriptorIsChecked) {
  EXPECT_EQ(InputSource::of_bytes("<bytes>", kRows)->changed_since_open(), "");
  auto reader = InputSource::from_reader(
      "<reader>", [](char*, std::size_t, std::string&) { return 0L; }, 10);
  EXPECT_EQ(reader->changed_since_open(), "");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  std::string error;
  auto pipe = InputSource::open("-", error);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(fds[0]);
  ASSERT_TRUE(pipe) << error;
  EXPECT_EQ(pipe->changed_since_open(), "");
}

}  // namespace
}  // namespace kvpay::cli
