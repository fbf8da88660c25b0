// A gzip or zstd input is read as the bytes it was made from, whatever the
// size of the reads; concatenated members and frames are read one after the
// other; data cut short or damaged ends in an error naming the byte of the
// compressed input where it was found; a compressed file that changes while
// it is read says so, as a plain file does; and an input that is not
// compressed is read as it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "framed_rows.h"
#include "input/input_source.h"
#include "output/compressor.h"

namespace kvpay::cli {
namespace {

using test::TempFile;

// Rows enough for several blocks of the decompressor's reads.
std::string many_rows() {
  std::string rows = "id,x\n";
  for (int i = 0; i < 100000; ++i)
    rows += std::to_string(i) + "," + std::to_string(i * 7 % 1000) + "\n";
  return rows;
}

std::string compressed(Compression kind, const std::string& bytes) {
  std::string error, out;
  auto compressor = Compressor::make({kind, 0}, error);
  EXPECT_TRUE(compressor) << error;
  EXPECT_TRUE(compressor->add(bytes, out, error)) << error;
  EXPECT_TRUE(compressor->finish(out, error)) << error;
  return out;
}

std::unique_ptr<InputSource> opened(const std::string& path, std::string& error) {
  auto source = InputSource::open(path, error);
  return source ? InputSource::decompressed(std::move(source), error) : nullptr;
}

// Every byte, in reads of n bytes; -1 in got when a read fails.
std::string read_all(InputSource& source, std::size_t n, long& got, std::string& error) {
  std::string bytes;
  std::string block(n, '\0');
  while ((got = source.read(block.data(), n, error)) > 0)
    bytes.append(block.data(), static_cast<std::size_t>(got));
  return bytes;
}

const Compression kKinds[] = {Compression::gzip, Compression::zstd};

TEST(DecompressedInput, GivesTheBytesItWasMadeFromInReadsOfAnySize) {
  const std::string rows = many_rows();
  for (Compression kind : kKinds) {
    // Two members or frames one after the other, as `cat a.gz b.gz` makes.
    TempFile file(compressed(kind, rows) + compressed(kind, rows));
    for (std::size_t n : {1u, 7u, 4096u, 1u << 20}) {
      SCOPED_TRACE(std::string(compression_name(kind)) + " in reads of " + std::to_string(n));
      std::string error;
      auto source = opened(file.path(), error);
      ASSERT_TRUE(source) << error;
      EXPECT_EQ(source->compression(), kind);
      EXPECT_FALSE(source->positional());
      long got = 0;
      EXPECT_EQ(read_all(*source, n, got, error), rows + rows);
      EXPECT_EQ(got, 0) << error;
    }
  }
}

// What a compressor gives after a flush decompresses, as a stream does (a
// service's answer), to every byte given so far, though the data's end is
// still to come; with or without zstd's worker threads.
TEST(DecompressedInput, AFlushGivesEveryByteSoFarBeforeTheEnd) {
  const std::string rows = many_rows();
  const std::string first = rows.substr(0, rows.size() / 3), second = rows.substr(rows.size() / 3);
  // Whether bytes decompress to rows (compared whole: a diff of so many
  // lines would take the test's time).
  auto streamed = [&rows](const std::string& bytes, long& got, std::string& error) {
    auto source = InputSource::decompressed(InputSource::of_bytes("<answer>", bytes), error);
    const std::string out = source ? read_all(*source, 4096, got, error) : std::string{};
    EXPECT_EQ(out.size(), rows.size());
    return out == rows;
  };
  for (Compression kind : kKinds) {
    for (bool worker_threads : {true, false}) {
      SCOPED_TRACE(std::string(compression_name(kind)) + (worker_threads ? " on workers" : ""));
      std::string error, out;
      auto compressor = Compressor::make({kind, 1}, error, worker_threads);
      ASSERT_TRUE(compressor) << error;
      ASSERT_TRUE(compressor->add(first, out, error)) << error;
      ASSERT_TRUE(compressor->flush(second, out, error)) << error;
      long got = 0;
      EXPECT_TRUE(streamed(out, got, error));
      EXPECT_EQ(got, -1);  // cut short: the end is missing
      error.clear();
      ASSERT_TRUE(compressor->flush("", out, error)) << error;
      ASSERT_TRUE(compressor->finish(out, error)) << error;
      EXPECT_TRUE(streamed(out, got, error));
      EXPECT_EQ(got, 0) << error;
    }
  }
}

TEST(DecompressedInput, APlainInputIsReadAsItIs) {
  // '(' and 0x1f begin the magic numbers; bytes after them decide.
  // A start of one at the end of a file whose name does not say it is
  // compressed is read as it is too.
  for (const std::string plain :
       {"id,x\na,1\n", "(x\n", "\x1f\x20\n", "\x28\xb5\x2f!", "", "\x1f", "(\xb5"}) {
    TempFile file(plain);
    std::string error;
    auto source = opened(file.path(), error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->compression(), Compression::none);
    long got = 0;
    EXPECT_EQ(read_all(*source, 3, got, error), plain);
  }
}

struct Damage {
  const char* what;
  std::size_t keep;     // bytes of the compressed data kept (0: all)
  std::size_t flip;     // the byte damaged (0: none)
  const char* message;  // what the error says, after "NAME: KIND "
};

TEST(DecompressedInput, DataCutShortOrDamagedIsAnErrorNamingTheByte) {
  const std::string rows = many_rows();
  for (Compression kind : kKinds) {
    const std::string whole = compressed(kind, rows);
    const std::string kind_name(compression_name(kind));
    const std::string part = kind == Compression::gzip ? "member" : "frame";
    const Damage damages[] = {
        {"cut in the header", 6, 0, "ends at byte 6 inside a "},
        {"cut half way", whole.size() / 2, 0, "ends at byte HALF inside a "},
        {"cut one byte short", whole.size() - 1, 0, "ends at byte LAST inside a "},
        {"a damaged byte", 0, whole.size() / 2, ""},
    };
    for (const Damage& damage : damages) {
      SCOPED_TRACE(kind_name + ": " + damage.what);
      std::string bytes = damage.keep ? whole.substr(0, damage.keep) : whole;
      if (damage.flip) bytes[damage.flip] = static_cast<char>(bytes[damage.flip] ^ 0x55);
      TempFile file(bytes);
      std::string error;
      auto source = opened(file.path(), error);
      ASSERT_TRUE(source) << error;
      long got = 0;
      const std::string read = read_all(*source, 65536, got, error);
      EXPECT_EQ(got, -1);
      EXPECT_LT(read.size(), rows.size() + 1);
      if (damage.flip == 0) {
        std::string message = damage.message;
        if (auto at = message.find("HALF"); at != std::string::npos)
          message.replace(at, 4, std::to_string(whole.size() / 2));
        if (auto at = message.find("LAST"); at != std::string::npos)
          message.replace(at, 4, std::to_string(whole.size() - 1));
        EXPECT_EQ(error, file.path() + ": " + kind_name + " data " + message + part +
                             ": cut short or damaged");
      } else {
        // Found where the decoder refuses it, or at the end it never reaches.
        EXPECT_TRUE(error.rfind(file.path() + ": corrupt " + kind_name + " data at byte ", 0) ==
                        0 ||
                    error.rfind(file.path() + ": " + kind_name + " data ends at byte ", 0) == 0)
            << error;
      }
      // The error stays: a read after it fails the same way.
      std::string again;
      char byte;
      EXPECT_EQ(source->read(&byte, 1, again), -1);
      EXPECT_EQ(again, error);
    }
  }
}

TEST(DecompressedInput, ACompressedFileThatChangesWhileItIsReadSaysSo) {
  const std::string rows = many_rows();
  for (Compression kind : kKinds) {
    SCOPED_TRACE(compression_name(kind));
    const std::string bytes = compressed(kind, rows);
    TempFile file(bytes);
    std::string error;
    auto source = opened(file.path(), error);
    ASSERT_TRUE(source) << error;
    char first[4];
    ASSERT_EQ(source->read(first, sizeof first, error), 4) << error;
    // The same bytes, a second later: only the modification time changed.
    struct stat st {};
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), times, 0), 0);
    long got = 0;
    read_all(*source, 65536, got, error);
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, file.path() + " changed while it was read");
    EXPECT_EQ(source->changed_since_open(), file.path() + " changed while it was read");
  }
}

}  // namespace
}  // namespace kvpay::cli
