// Cutting inputs into rows: line endings, quotes across lines, byte order
// marks, empty lines, oversized rows, and rows across read blocks; from
// files and from bytes in memory alike.
#include "input/row_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framed_rows.h"

namespace kvpay::cli {
namespace {

using test::Row;
using test::TempFile;

std::vector<Row> rows_from(InputSource& source, std::size_t size, RowFramer::Framing framing,
                           bool skip_bom, std::size_t max_row, std::size_t batch_rows,
                           bool skip_blank_lines) {
  RowFramer framer(source, framing, skip_bom, max_row, skip_blank_lines);
  std::vector<Row> rows;
  RowBatch batch;
  while (framer.next_batch(batch, batch_rows, std::size_t{1} << 20)) {
    EXPECT_LE(batch.rows.size(), batch_rows);
    test::append_rows(batch, rows);
  }
  EXPECT_EQ(framer.error(), "");
  EXPECT_EQ(framer.bytes_read(), size);
  return rows;
}

// The rows of content read from a file, checked to be those of the same
// bytes given in memory.
std::vector<Row> rows_of(const std::string& content, RowFramer::Framing framing,
                         bool skip_bom = true, std::size_t max_row = kMaxRowBytes,
                         std::size_t batch_rows = 3, bool skip_blank_lines = false) {
  TempFile file(content);
  std::string error;
  auto source = InputSource::open(file.path(), error);
  EXPECT_TRUE(source) << error;
  std::vector<Row> rows =
      rows_from(*source, content.size(), framing, skip_bom, max_row, batch_rows, skip_blank_lines);
  auto in_memory = InputSource::of_bytes("<bytes>", content);
  EXPECT_EQ(in_memory->size(), content.size());
  EXPECT_EQ(rows_from(*in_memory, content.size(), framing, skip_bom, max_row, batch_rows,
                      skip_blank_lines),
            rows);
  return rows;
}

// The bytes of content (which must outlive it) given by reads of at most
// piece bytes each.
std::unique_ptr<InputSource> in_pieces(const std::string& content, std::size_t piece) {
  return InputSource::from_reader("<pieces>", [&content, piece, at = std::size_t{0}](
                                                  char* dest, std::size_t n, std::string&) mutable {
    const std::size_t k = std::min({n, piece, content.size() - at});
    std::memcpy(dest, content.data() + at, k);
    at += k;
    return static_cast<long>(k);
  });
}

constexpr auto kNone = RawRow::Problem::none;
constexpr auto kCsv = RowFramer::Framing::csv;
constexpr auto kLines = RowFramer::Framing::lines;

TEST(RowFramer, LineEndingsEmptyLinesAndTheLastLine) {
  const std::vector<Row> expected = {{1, "a,b", kNone}, {2, "c,d", kNone}, {4, "e", kNone}};
  EXPECT_EQ(rows_of("a,b\nc,d\n\ne\n", kCsv), expected);
  EXPECT_EQ(rows_of("a,b\r\nc,d\r\n\r\ne\r\n", kCsv), expected);
  EXPECT_EQ(rows_of("a,b\nc,d\n\ne", kCsv), expected);  // no final line feed
  EXPECT_EQ(rows_of("a,b\nc,d\n\ne", kLines), expected);
  EXPECT_TRUE(rows_of("", kCsv).empty());
  EXPECT_TRUE(rows_of("\n\r\n\n", kLines).empty());
}

// A line of only blanks and tabs is no row in a text format; in records it
// is a claim (all blanks), and a quoted field of blanks is a value.
TEST(RowFramer, LinesOfBlanksAreSkippedInTextFormats) {
  const struct {
    std::string content;
    RowFramer::Framing framing;
    bool skip_blank_lines;
    std::vector<Row> rows;
  } cases[] = {
      {"a,b\n   \n\t \r\nc\n \n", kCsv, true, {{1, "a,b", kNone}, {4, "c", kNone}}},
      {"{}\n  \n{}\n\t", kLines, true, {{1, "{}", kNone}, {3, "{}", kNone}}},
      {"a\n\" \"\n", kCsv, true, {{1, "a", kNone}, {2, "\" \"", kNone}}},
      {"   \n", kLines, false, {{1, "   ", kNone}}},
      {"a\n \n", kCsv, false, {{1, "a", kNone}, {2, " ", kNone}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rows_of(c.content, c.framing, true, kMaxRowBytes, 3, c.skip_blank_lines), c.rows)
        << c.content;
}

TEST(RowFramer, QuotedLineFeedsStayInTheRowAndCountAsLines) {
  const std::vector<Row> expected = {{1, "id,x", kNone},
                                     {2, "\"two\nlines\",1", kNone},
                                     {4, "\"a \"\"q\"\"\",\"\r\n\"", kNone},
                                     {6, "last", kNone}};
  EXPECT_EQ(rows_of("id,x\n\"two\nlines\",1\n\"a \"\"q\"\"\",\"\r\n\"\nlast\n", kCsv), expected);
  // A stray quote inside an unquoted field opens nothing.
  EXPECT_EQ(rows_of("a\"b,c\nd\n", kCsv),
            (std::vector<Row>{{1, "a\"b,c", kNone}, {2, "d", kNone}}));
  // Lines framing ignores quotes.
  EXPECT_EQ(rows_of("\"a\nb\"\n", kLines),
            (std::vector<Row>{{1, "\"a", kNone}, {2, "b\"", kNone}}));
}

TEST(RowFramer, ByteOrderMarkIsSkippedOnlyForTextFormats) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(rows_of(bom + "h\nr\n", kCsv), (std::vector<Row>{{1, "h", kNone}, {2, "r", kNone}}));
  EXPECT_EQ(rows_of(bom + "r\n", kLines, false), (std::vector<Row>{{1, bom + "r", kNone}}));
  EXPECT_EQ(rows_of("\xEF\xBB", kCsv), (std::vector<Row>{{1, "\xEF\xBB", kNone}}));
}

// An oversized row is marked and its bytes dropped; a row whose quote is
// never closed is marked and holds its first line, so that it can be given
// back as written.
TEST(RowFramer, OversizedRowsAreDroppedAndOpenQuotesKeepTheirFirstLine) {
  const std::string big(100, 'x');
  EXPECT_EQ(
      rows_of("a\n" + big + "\nb\n", kLines, true, 50),
      (std::vector<Row>{{1, "a", kNone}, {2, "", RawRow::Problem::too_long}, {3, "b", kNone}}));
  // A quote never closed takes only its own line: the rows after it stay.
  EXPECT_EQ(rows_of("a\n\"open,\nb\nc", kCsv),
            (std::vector<Row>{{1, "a", kNone},
                              {2, "\"open,", RawRow::Problem::open_quote},
                              {3, "b", kNone},
                              {4, "c", kNone}}));
  EXPECT_EQ(rows_of("a\n\"open,\n" + big + "\nb\n", kCsv, true, 50),
            (std::vector<Row>{{1, "a", kNone},
                              {2, "\"open,", RawRow::Problem::open_quote},
                              {3, "", RawRow::Problem::too_long},
                              {4, "b", kNone}}));
  // An open quote on a line longer than the limit: that line is too long.
  EXPECT_EQ(rows_of("a\n\"" + big + "\n" + big, kCsv, true, 50),
            (std::vector<Row>{{1, "a", kNone},
                              {2, "", RawRow::Problem::too_long},
                              {3, "", RawRow::Problem::too_long}}));
  // A quoted line feed within a closed field is still one row.
  EXPECT_EQ(rows_of("\"x\ny\",z\nb\n", kCsv),
            (std::vector<Row>{{1, "\"x\ny\",z", kNone}, {3, "b", kNone}}));
}

// A quoted field closed before the end of the input closes its row, also
// on the last line, without a line feed after it.
TEST(RowFramer, AQuoteClosedOnTheLastLineEndsTheRow) {
  EXPECT_EQ(rows_of("\"x\ny\",z", kCsv), (std::vector<Row>{{1, "\"x\ny\",z", kNone}}));
  EXPECT_EQ(rows_of("a\n\"x\r\ny\"\r", kCsv),
            (std::vector<Row>{{1, "a", kNone}, {2, "\"x\r\ny\"", kNone}}));
  // Still open at the end: the first line alone.
  EXPECT_EQ(rows_of("\"x\ny\"\"", kCsv),
            (std::vector<Row>{{1, "\"x", RawRow::Problem::open_quote}, {2, "y\"\"", kNone}}));
  // Opened on the last line, which has no line feed: that line, its CR dropped.
  EXPECT_EQ(rows_of("a\n\"b,1\r", kCsv),
            (std::vector<Row>{{1, "a", kNone}, {2, "\"b,1", RawRow::Problem::open_quote}}));
  EXPECT_EQ(rows_of("\"x\r\ny", kCsv),
            (std::vector<Row>{{1, "\"x", RawRow::Problem::open_quote}, {2, "y", kNone}}));
}

// A quote closed only after more bytes than the limit was not closed within
// it: its first line is reported and the lines after it are rows again,
// however the bytes came in reads.
TEST(RowFramer, AQuoteClosedPastTheLimitLeavesItsFirstLine) {
  const std::string big(60, 'x');
  EXPECT_EQ(rows_of("\"a\n" + big + "\"\nb\n", kCsv, true, 50),
            (std::vector<Row>{{1, "\"a", RawRow::Problem::open_quote},
                              {2, "", RawRow::Problem::too_long},
                              {3, "b", kNone}}));
  // Exactly the limit, a CR not counted: one row.
  const std::string row = "\"a\n" + std::string(46, 'y') + "\"";
  ASSERT_EQ(row.size(), 50u);
  EXPECT_EQ(rows_of(row + "\r\nb\n", kCsv, true, 50),
            (std::vector<Row>{{1, row, kNone}, {3, "b", kNone}}));
  EXPECT_EQ(rows_of(std::string(50, 'z') + "\r\n", kLines, true, 50),
            (std::vector<Row>{{1, std::string(50, 'z'), kNone}}));
}

// Inputs whose rows are hard to find: quotes across lines, CRs, blanks,
// rows at the limit of 20 bytes, no last line feed.
std::vector<std::string> tricky_inputs() {
  const std::string big(30, 'x');
  return {
      "a,\"b\nc\",d\r\n\n  \ne\n",
      "\"" + big + "\n" + big + "\"\nq\n",
      "\"ab\n" + big + "\"\r\nq",
      big + big + "\r\n\"\n\"\r\n",
      std::string(19, 'w') + "\r\n" + std::string(20, 'w') + "\r\n" + std::string(21, 'w') + "\r\n",
      "\xEF\xBB\xBF\"x\n\"\"\ny\"\n\"open\nz",
      // Rows that a search for the line feed alone does not settle: rows
      // beginning with a blank, quotes within one line, rows at the limit
      // with and without a CR, CRs that do not end a line, no last line feed.
      " a\n\tb\n \t\nc d \n\n",
      "a\"b\"c,d\ne,\"f\"\n\"g\"\n\"h\"\"\"\r\n",
      std::string(20, 'm') + "\n" + std::string(20, 'm') + "\r\n" + std::string(21, 'm') + "\n" +
          std::string(19, 'm') + "\r\r\n" + std::string(20, 'm') + "\r",
      "\r\n\r\na\rb\n\r\n\rc\nx\ny\nz",
  };
}

// The same bytes give the same rows whether they come all at once or a few
// at a time: nothing depends on where a read ends.
TEST(RowFramer, RowsDoNotDependOnTheSizeOfReads) {
  for (const std::string& content : tricky_inputs()) {
    for (const auto framing : {kCsv, kLines}) {
      auto whole = InputSource::of_bytes("<bytes>", content);
      const std::vector<Row> expected =
          rows_from(*whole, content.size(), framing, true, 20, 2, true);
      for (std::size_t piece = 1; piece <= 9; ++piece) {
        auto pieces = in_pieces(content, piece);
        EXPECT_EQ(rows_from(*pieces, content.size(), framing, true, 20, 2, true), expected)
            << "reads of " << piece << " bytes of '" << content << "'";
      }
    }
  }
}

// Each row says where it begins in the source: its bytes lie there, as
// they are given, so that it can be read again, however the reads came.
TEST(RowFramer, EachRowSaysWhereItsBytesBegin) {
  for (const std::string& content : tricky_inputs()) {
    for (const auto framing : {kCsv, kLines}) {
      for (std::size_t piece = 1; piece <= 9; piece += 4) {
        auto pieces = in_pieces(content, piece);
        RowFramer framer(*pieces, framing, true, 20, true);
        RowBatch batch;
        while (framer.next_batch(batch, 2, std::size_t{1} << 20)) {
          for (const RawRow& r : batch.rows) {
            if (r.problem != kNone) continue;
            EXPECT_EQ(content.substr(r.start, r.length), batch.row_text(r))
                << "line " << r.line << " of '" << content << "'";
          }
        }
      }
    }
  }
}

// A batch ends once it holds max_rows rows or max_bytes bytes of rows (the
// row that reaches the bound included), whether its rows lay whole in one
// read or came a byte at a time; empty lines count for neither.
TEST(RowFramer, BatchesEndAtTheirBounds) {
  std::string content;
  for (int i = 0; i < 10; ++i) {
    content += i == 5 ? "\"r5\"567890" : "row" + std::to_string(i) + "567890";  // 10 bytes
    content += i % 3 == 0 ? "\r\n" : "\n";
    if (i == 4) content += "\n\r\n";
  }
  const struct {
    std::size_t max_rows, max_bytes;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {4, std::size_t{1} << 20, {4, 4, 2}},
      {100, 25, {3, 3, 3, 1}},
      {2, 15, {2, 2, 2, 2, 2}},
      {100, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {content.size(), std::size_t{1}}) {
      auto source = in_pieces(content, piece);
      RowFramer framer(*source, kCsv, true, kMaxRowBytes);
      RowBatch batch;
      std::vector<std::size_t> sizes;
      std::uint64_t rows = 0;
      while (framer.next_batch(batch, c.max_rows, c.max_bytes)) {
        sizes.push_back(batch.rows.size());
        for (const RawRow& r : batch.rows) {
          EXPECT_EQ(batch.row_text(r).size(), 10u) << batch.row_text(r);
          EXPECT_EQ(r.line, rows + 1 + (rows >= 5 ? 2 : 0));
          ++rows;
        }
      }
      EXPECT_EQ(sizes, c.sizes) << c.max_rows << " rows, " << c.max_bytes << " bytes, reads of "
                                << piece;
    }
  }
}

TEST(RowFramer, RowsAcrossReadBlocks) {
  // The reader takes 1 MiB at a time, and a file's first read 16 KiB (its
  // header row is most of what the framer reads of it): put a comma as the
  // last byte of such a block and a quoted field with a line feed right
  // after it, so the quote state must carry over exactly.
  for (const std::size_t block : {std::size_t{1} << 14, std::size_t{1} << 20}) {
    std::string content;
    std::vector<Row> expected;
    std::uint64_t line = 1;
    while (content.size() + 1000 < block) {
      const std::string row = "row" + std::to_string(line) + "," + std::string(90, 'v');
      content += row + "\n";
      expected.push_back({line++, row, kNone});
    }
    std::string tail = "x" + std::string(block - content.size() - 2, 'y') + ",";
    tail += "\"q\nr\",z";
    ASSERT_EQ(content.size() + tail.find('"'), block);
    content += tail + "\nend\n";
    expected.push_back({line, tail, kNone});
    expected.push_back({line + 2, "end", kNone});
    EXPECT_EQ(rows_of(content, kCsv, true, kMaxRowBytes, 1000), expected) << block;
  }
}

// A header row longer than a file's first read is read whole, and the rows
// after it are where the framer says they begin.
TEST(RowFramer, AHeaderRowLongerThanTheFirstReadOfAFile) {
  const std::string header = "id," + std::string(40000, 'h');
  const std::string content = header + "\n1,a\n2,b\n";
  TempFile file(content);
  std::string error;
  auto source = InputSource::open(file.path(), error);
  ASSERT_TRUE(source) << error;
  RowFramer framer(*source, kCsv, true, kMaxRowBytes);
  RowBatch batch;
  ASSERT_TRUE(framer.next_row(batch));
  EXPECT_EQ(batch.row_text(batch.rows.front()), header);
  EXPECT_EQ(framer.next_row_offset(), header.size() + 1);
  EXPECT_EQ(framer.line(), 2u);
}

}  // namespace
}  // namespace kvpay::cli

namespace kvpay::cli {
namespace {

// Fixed-length records: every row is the next record's bytes, whatever
// they are, numbered from 1; the bytes that do not make a whole record are
// an error that names how many there are, after the rows before them.
TEST(RowFramer, FixedLengthRecordsTakeEveryByteAndNameTheBytesLeftOver) {
  const std::string bytes = std::string("ab\ncd\r\n\xEF\xBB\xBF  \t\n\r", 15);
  const struct {
    std::size_t record;
    std::size_t length;  // of the input, from the start of bytes
    std::size_t rows;
    std::string error;
  } cases[] = {
      {5, 15, 3, ""},
      {5, 0, 0, ""},
      {5, 14, 2,
       "<pieces>: 4 bytes left over after the last whole record (a record holds 5 bytes)"},
      {15, 1, 0,
       "<pieces>: 1 byte left over after the last whole record (a record holds 15 bytes)"},
      {1, 15, 15, ""},
  };
  for (const auto& c : cases) {
    const std::string content = bytes.substr(0, c.length);
    for (std::size_t piece : {1, 4, 64}) {
      auto source = in_pieces(content, piece);
      RowFramer framer(*source, RowFramer::Framing::fixed, false, kMaxRowBytes, false, ',',
                       c.record);
      std::vector<Row> rows;
      RowBatch batch;
      while (framer.next_batch(batch, 2, std::size_t{1} << 20)) test::append_rows(batch, rows);
      std::vector<Row> expected;
      for (std::size_t i = 0; i < c.rows; ++i)
        expected.push_back({i + 1, content.substr(i * c.record, c.record), kNone});
      EXPECT_EQ(rows, expected) << c.record << "-byte records, reads of " << piece;
      EXPECT_EQ(framer.error(), c.error) << c.record << "-byte records of " << c.length;
    }
  }
}

}  // namespace
}  // namespace kvpay::cli
