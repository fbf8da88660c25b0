// Framing a file in blocks by several workers gives exactly the rows of one
// framer over the whole file: blocks of a few bytes put every boundary case
// at every place (quoted line feeds, CRLF cut in two, byte order marks,
// empty and blank lines, open quotes, oversized rows, no final line feed;
// fixed-length records of any bytes, and a file that ends inside one).
#include "input/block_framer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framed_rows.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

using test::Row;
using test::TempFile;

struct Setting {
  RowFramer::Framing framing;
  bool text;    // a byte order mark and lines of blanks skipped
  bool header;  // the first row read on its own first, as a CSV header is
  std::size_t max_row;
  char delimiter = ',';
  std::size_t record_bytes = 0;  // fixed framing
};

const Setting kSettings[] = {
    {RowFramer::Framing::csv, true, true, kMaxRowBytes},
    {RowFramer::Framing::csv, true, true, 9, ';'},
    {RowFramer::Framing::csv, true, false, 6},
    {RowFramer::Framing::csv, false, true, 11},
    {RowFramer::Framing::lines, true, false, 7},
    {RowFramer::Framing::lines, false, false, kMaxRowBytes},
    {RowFramer::Framing::fixed, false, false, kMaxRowBytes, ',', 1},
    {RowFramer::Framing::fixed, false, false, kMaxRowBytes, ',', 3},
    {RowFramer::Framing::fixed, false, false, kMaxRowBytes, ',', 7},
};

// The rows, and after them whether framing ended in an error (a file that
// ends inside a fixed-length record).
struct Framed {
  std::vector<Row> rows;
  bool failed = false;
  bool operator==(const Framed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Framed& f) {
  for (const Row& row : f.rows) os << row << " ";
  return os << (f.failed ? "failed" : "ended");
}

Framed serial_rows(const std::string& content, const Setting& s) {
  auto source = InputSource::of_bytes("<bytes>", content);
  RowFramer framer(*source, s.framing, s.text, s.max_row, s.text, s.delimiter, s.record_bytes);
  Framed framed;
  RowBatch batch;
  if (s.header && framer.next_row(batch)) test::append_rows(batch, framed.rows);
  while (framer.next_batch(batch, 4, 64)) test::append_rows(batch, framed.rows);
  framed.failed = !framer.error().empty();
  return framed;
}

// The rows framed in blocks of block_bytes, by threads workers; between
// the making of the block framer and the framing, meanwhile() runs.
Framed block_rows(const std::string& path, const Setting& s, std::size_t block_bytes,
                  std::size_t threads, const std::function<void()>& meanwhile = {}) {
  std::string error;
  std::shared_ptr<InputSource> source = InputSource::open(path, error);
  EXPECT_TRUE(source && source->positional()) << error;
  RowFramer framer(*source, s.framing, s.text, s.max_row, s.text, s.delimiter, s.record_bytes);
  Framed framed;
  RowBatch header;
  if (s.header && framer.next_row(header)) test::append_rows(header, framed.rows);
  BlockFramer blocks(source, framer, block_bytes);
  if (meanwhile) meanwhile();
  struct Framing {
    RowBatch batch;
    std::string error;
  };
  OrderedPool<std::size_t, Framing> pool(
      threads,
      [&](std::size_t, std::size_t& index, Framing& out) {
        const bool ok = blocks.frame(index, out.batch, out.error);
        EXPECT_EQ(ok, out.error.empty());
      },
      [&](Framing& out) {
        test::append_rows(out.batch, framed.rows);
        framed.failed = framed.failed || !out.error.empty();
        return true;
      });
  for (std::size_t i = 0; i < blocks.blocks(); ++i) pool.submit(i);
  pool.finish();
  return framed;
}

void expect_same_rows(const std::string& content, std::size_t most_block, std::size_t threads) {
  TempFile file(content);
  for (const Setting& s : kSettings) {
    const Framed expected = serial_rows(content, s);
    for (std::size_t block = 1; block <= most_block; ++block)
      ASSERT_EQ(block_rows(file.path(), s, block, threads), expected)
          << "blocks of " << block << ", framing " << static_cast<int>(s.framing) << ", max row "
          << s.max_row << ", record " << s.record_bytes << ", '" << content << "'";
  }
}

// A short input in blocks of 128 KiB, so that every worker gets some; a
// long one in 64 blocks of up to 512 KiB, so that each job is long beside
// the waking of its worker.
TEST(BlockFramer, BlocksGrowWithTheInputUpToALimit) {
  constexpr std::uint64_t kMiB = 1 << 20;
  const struct {
    std::uint64_t input;
    std::size_t block;
  } cases[] = {{0, kBlockBytes},
               {1000, kBlockBytes},
               {8 * kMiB, kBlockBytes},
               {12 * kMiB, 192 * 1024},
               {16 * kMiB, 256 * 1024},
               {32 * kMiB, kLongestBlockBytes},
               {std::uint64_t{1} << 40, kLongestBlockBytes}};
  for (const auto& c : cases) EXPECT_EQ(block_bytes_for(c.input), c.block) << c.input;
  // The framer's own choice, from what is left after the header.
  const std::string header = "id,x\n";
  TempFile file(header + std::string(3 * kBlockBytes + 5, 'r'));
  std::string error;
  std::shared_ptr<InputSource> source = InputSource::open(file.path(), error);
  ASSERT_TRUE(source) << error;
  RowFramer framer(*source, RowFramer::Framing::csv, true, 1 << 20);
  RowBatch batch;
  ASSERT_TRUE(framer.next_row(batch));
  EXPECT_EQ(BlockFramer(source, framer).blocks(), 4u);
}

TEST(BlockFramer, GivesTheRowsOfOneFramerForEveryBlockSize) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string inputs[] = {
      "",
      "\n\n\n",
      "a",
      "h,i\na,b\r\nc,d\n\ne\n",
      "h\n\"two\nlines\",1\n\"a \"\"q\"\"\",\"\r\n\"\nlast",
      "h\r\n\"x\r\ny\",z\r\n\"p\nq\nr\"\r\nlast\r\n",
      bom + "h\n  \n\t\r\nrow\n",
      bom + "\"q\nr\"\n",
      "h\n\"open,\nb\nc\n",
      "h\n\"open\n\"\"\nmore\n\"\n",
      "h\nshort\n0123456789abcdef\nok\n0123456789abcdefghij\r\nend",
      "h\n\"0123456789\nabc\"\nz\n",
      "h\n\"a\nb\nc\nd\ne\nf\ng\nh\"\ni\n",
      "h\na\"b,c\nd\n\",\"\n\"\n",
      "h\n\"x\ny\",z",
      "h\r\n\r\n\r\n\"\r\n\r\n\"\r\n",
      "h;i\na;\"b\nc\";d\nx,\"y\nz\n",
  };
  for (const std::string& content : inputs) expect_same_rows(content, 64, 1);
}

// Bytes drawn from those that matter to framing, many times over, with
// blocks framed on several threads at once.
TEST(BlockFramer, GivesTheRowsOfOneFramerForDrawnInputs) {
  const std::string pieces[] = {"a", "bc", ",", ";", "\"", "\"\"", "\n", "\r\n", "\r", " ", "\t"};
  std::mt19937 draw(7);
  for (int n = 0; n < 150; ++n) {
    std::string content = n % 10 == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t count = draw() % 40;
    for (std::size_t i = 0; i < count; ++i) content += pieces[draw() % std::size(pieces)];
    expect_same_rows(content, 24, n % 2 == 0 ? 1 : 4);
  }
}

// Blocks much larger than a row, as the tool uses them, on many threads.
TEST(BlockFramer, LargeInputsOnManyThreads) {
  std::string content = "id,text\n";
  std::mt19937 draw(3);
  for (int i = 0; i < 20000; ++i) {
    content += std::to_string(i) + ",";
    content += draw() % 50 == 0 ? "\"two\r\nlines\"" : "plain";
    content += draw() % 3 == 0 ? "\r\n" : "\n";
  }
  TempFile file(content);
  const Setting s{RowFramer::Framing::csv, true, true, kMaxRowBytes};
  const Framed expected = serial_rows(content, s);
  for (std::size_t block : {97, 1000, 4096})
    EXPECT_EQ(block_rows(file.path(), s, block, 8), expected) << "blocks of " << block;
}

// Each block on a thread of its own, started last block first: threads
// wait for blocks whose own thread has not run yet, and frame those
// themselves; the rows are the same.
TEST(BlockFramer, BlocksFramedOutOfTurn) {
  std::string content = "h\n";
  for (int i = 0; i < 300; ++i) content += i % 7 == 0 ? "\"a\nb\",c\n" : "row,x\r\n";
  TempFile file(content);
  for (const Setting& s : kSettings) {
    std::string error;
    std::shared_ptr<InputSource> source = InputSource::open(file.path(), error);
    ASSERT_TRUE(source) << error;
    RowFramer framer(*source, s.framing, s.text, s.max_row, s.text, ',', s.record_bytes);
    Framed framed;
    RowBatch header;
    if (s.header && framer.next_row(header)) test::append_rows(header, framed.rows);
    BlockFramer blocks(source, framer, 37);
    std::vector<RowBatch> batches(blocks.blocks());
    std::vector<std::string> errors(blocks.blocks());
    std::vector<std::thread> threads;
    for (std::size_t i = blocks.blocks(); i-- > 0;) {
      threads.emplace_back([&, i] { (void)blocks.frame(i, batches[i], errors[i]); });
      if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& t : threads) t.join();
    for (const RowBatch& batch : batches) test::append_rows(batch, framed.rows);
    for (const std::string& error : errors) framed.failed = framed.failed || !error.empty();
    EXPECT_EQ(framed, serial_rows(content, s)) << "max row " << s.max_row;
  }
}

// The blocks are laid out by the size at opening; a file that shrinks or
// grows after it gives the rows of its bytes as they are when read, without
// reading past its end or losing what was added: those one framer gives
// over the changed file.
TEST(BlockFramer, AFileThatChangesAfterItsOpeningGivesTheRowsOfItsBytes) {
  std::string content = "h\n";
  for (int i = 0; i < 40; ++i) content += i % 5 == 0 ? "\"a\nb\",c\n" : "row,0.6870\r\n";
  const std::string added = "more,1\n\"x\ny\",2\nlast,0.6870";
  const std::string changed[] = {
      content.substr(0, content.size() - 4),  // the last field cut
      content.substr(0, content.size() / 2 + 3),
      content.substr(0, 2),  // nothing but the header
      content + added,
  };
  for (const std::string& now : changed) {
    for (const Setting& s : kSettings) {
      for (std::size_t threads : {1, 4}) {
        TempFile file(content);
        const auto change = [&] {
          ASSERT_EQ(::truncate(file.path().c_str(), 0), 0);
          std::ofstream(file.path(), std::ios::binary | std::ios::app) << now;
        };
        EXPECT_EQ(block_rows(file.path(), s, 16, threads, change), serial_rows(now, s))
            << now.size() << " bytes, max row " << s.max_row << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace kvpay::cli
