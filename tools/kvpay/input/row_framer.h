// Cuts an input into rows and hands them out in batches, streaming: only the
// current batch and one block of read-ahead are held, whatever the size of
// the input. Rows are lines, or, for CSV, lines joined where a line feed
// lies inside quotes. A CR before the line feed is dropped, empty lines are
// skipped (they still count for line numbers), and an initial UTF-8 byte
// order mark is skipped for text formats.
//
// A CSV quote that is never closed (none before the end of the input, or
// none within the row length limit) would otherwise swallow every later
// row: such a row is reported as its first line alone, and framing starts
// again on the next line, so no later row is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.h"
#include "input/input_source.h"

namespace kvpay::cli {

// No claim row comes near this length; a longer one is refused, not held.
inline constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;

// The batches the commands cut their inputs into: about a thousand rows, or
// fewer when they hold 1 MiB.
inline constexpr std::size_t kBatchRows = 1024;
inline constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

struct RawRow {
  enum class Problem : std::uint8_t {
    none,
    too_long,    // longer than the limit; its bytes were dropped
    open_quote,  // a CSV quote never closed; the row is its first line
  };
  std::size_t offset = 0;  // in the batch's text (see RowBatch::row_text)
  std::size_t length = 0;
  std::uint64_t line = 0;  // line of the input on which the row begins, from 1
  // Where the row begins, in bytes of the source (counted as bytes_read()
  // counts them), so that it can be read again there; for a row too long
  // to keep, only somewhere within it.
  std::uint64_t start = 0;
  Problem problem = Problem::none;
};

struct RowBatch {
  std::vector<RawRow> rows;
  std::uint64_t bytes_read = 0;  // of the input, when the batch was cut

  std::string_view row_text(const RawRow& r) const { return {text_ + r.offset, r.length}; }
  void clear() {
    rows.clear();
    size_ = 0;
    text_ = bytes_.get();
  }
  // The batch's text made a copy of text, with no rows yet: for a caller
  // that places the rows itself (a request's body of one row).
  void assign_text(std::string_view text) {
    clear();
    append(text.data(), text.size());
  }

 private:
  friend class RowFramer;
  // Appends n bytes to the text, growing it as needed.
  void append(const char* from, std::size_t n);

  // The bytes the rows lie in: copies of them, or the framer's read buffer
  // given over with the rows where they were read. Kept from batch to batch.
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;        // bytes of text, from text_
  const char* text_ = nullptr;  // where the rows' offsets count from, in bytes_
};

class RowFramer {
 public:
  enum class Framing { lines, csv, fixed };

  // skip_blank_lines: a line of only blanks and tabs is skipped as an empty
  // one is (text formats; a records line of blanks is a claim). delimiter:
  // the byte between CSV fields. record_bytes: the length of every row, for
  // fixed framing.
  RowFramer(InputSource& source, Framing framing, bool skip_bom, std::size_t max_row_bytes,
            bool skip_blank_lines = false, char delimiter = ',', std::size_t record_bytes = 0);

  // The next row on its own (for a header), or false at the end.
  bool next_row(RowBatch& batch);
  // Replaces batch with the next rows: up to max_rows, or until the text
  // holds about max_bytes. False, with batch empty, at the end of the input.
  bool next_batch(RowBatch& batch, std::size_t max_rows, std::size_t max_bytes);

  // What the framer was made with, for another framer over the same input.
  struct Rules {
    Framing framing;
    bool skip_bom;
    std::size_t max_row_bytes;
    bool skip_blank_lines;
    char delimiter;
    std::size_t record_bytes;
  };
  Rules rules() const {
    return {framing_, skip_bom_, max_row_bytes_, skip_blank_lines_, delimiter_, record_bytes_};
  }

  // A read error that ended the input early, or "".
  const std::string& error() const { return error_; }
  std::uint64_t bytes_read() const { return bytes_read_; }

  // Where the next row begins, counted in bytes of the source, and its line.
  // Between calls the framer is always at the start of a row, and what it
  // gives from there depends only on the bytes that follow: framing may be
  // taken up at that point by another framer over the same bytes.
  std::uint64_t next_row_offset() const { return bytes_read_ - (end_ - begin_); }
  std::uint64_t line() const { return line_; }
  // Takes up framing at a row start found by another framer: the rows it
  // gives are numbered from line, and a byte order mark is not looked for.
  void start_at_line(std::uint64_t line) {
    line_ = line;
    started_ = true;
  }
  // True once the byte order mark, if any, is behind.
  bool started() const { return started_; }
  // No row that begins at or after offset (in bytes of the source) is
  // taken: the calls return false there, as at the end.
  void stop_at(std::uint64_t offset) { stop_at_ = offset; }

 private:
  // Empties batch for the rows of a call; a framer that holds no buffer yet
  // reads into the batch's, which a recycled batch brings.
  void begin_batch(RowBatch& batch);
  bool append_row(RowBatch& batch);
  // append_row for fixed framing.
  bool append_record(RowBatch& batch);
  // Takes, while the bounds allow, the rows that lie whole in the buffer and
  // need none of the other rules of append_row: no quote before the line
  // feed (CSV), neither empty nor beginning with a blank, within the limit,
  // and beginning before the stop. Stops at the first row that is not such.
  void take_plain_rows(RowBatch& batch, std::size_t max_rows, std::size_t max_bytes);
  // Adds row, whose bytes are the buffered [from, to), to the batch.
  inline void keep_row(RowBatch& batch, RawRow& row, std::size_t from, std::size_t to);
  // True when the buffered bytes [from, to) are all blanks and tabs.
  bool only_blanks(std::size_t from, std::size_t to) const;
  // True when the next row needs bytes that do not come within kPauseMs.
  bool would_wait() const;
  static constexpr int kPauseMs = 100;
  // Rows are copied into the batch as one run of the buffer, bytes between
  // them included: the run is copied before the buffer moves and when a
  // call ends (see end_batch).
  void flush(RowBatch& batch);
  // At the end of a call: when no byte after the rows is ever framed (the
  // end of the input, or the stop reached) and none was copied, the buffer
  // itself goes to the batch, the rows left where they are; else flush.
  void end_batch(RowBatch& batch);
  std::size_t batch_size(const RowBatch& batch) const {
    return batch.size_ + (pending_to_ - pending_from_);
  }
  // The bytes of the rows of the current batch, which bound its size (not
  // the bytes between them, so that batches end where they always did).
  std::size_t row_bytes_ = 0;
  // Reads more input behind the buffered bytes; false at the end or on error.
  // The rows of batch not yet copied are copied first when the buffer moves.
  bool fill(RowBatch& batch);
  // The offset of the first quote at or after from, or end_.
  std::size_t next_quote(std::size_t from);
  // Scans buffered bytes from scan_ for the end of the current row.
  bool find_row_end(std::size_t& row_end);
  // Ends the current row at its first line feed, as a row whose quote is
  // never closed; framing goes on from the next line.
  void end_at_first_line(RowBatch& batch);

  InputSource& source_;
  Framing framing_;
  bool skip_bom_;
  bool skip_blank_lines_;
  char delimiter_;
  std::size_t max_row_bytes_;
  std::size_t record_bytes_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;  // first byte of the current row
  std::size_t scan_ = 0;   // next byte to examine
  std::size_t end_ = 0;    // end of the buffered bytes
  bool at_eof_ = false;
  bool started_ = false;
  bool dropping_ = false;  // the current row exceeded the limit
  CsvState state_ = CsvState::field_start;
  std::uint64_t line_ = 1;          // line of the current row's first byte
  std::uint64_t row_newlines_ = 0;  // line feeds inside the current row
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t first_break_ = kNone;  // buffer offset of the row's first quoted line feed
  std::uint64_t bytes_read_ = 0;
  std::uint64_t stop_at_ = ~std::uint64_t{0};
  std::string error_;
  // The run of buffered rows not yet copied into the batch: [from, to).
  bool pending_ = false;
  std::size_t pending_from_ = 0, pending_to_ = 0;
  // The first quote at or after the scan, or end_ when none is buffered;
  // kNone when not known.
  std::size_t quote_at_ = kNone;
  // The buffer went to a batch: there are no more rows.
  bool gave_buffer_ = false;
};

}  // namespace kvpay::cli
