#include "input/row_framer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kvpay::cli {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kMinReadBlock = 1 << 12;
// The first read of a regular file: the workers frame such a file block by
// block, reading it themselves, so that this framer reads its header row at
// most (a megabyte read for it cost more than half a millisecond).
constexpr std::size_t kFirstFileReadBlock = 1 << 14;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

void RowBatch::append(const char* from, std::size_t n) {
  if (n == 0) return;
  if (capacity_ - size_ < n || text_ != bytes_.get()) {
    // Grown without filling, or, when the text is a buffer given over, made
    // anew: only the bytes copied into it are ever looked at.
    const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), text_, size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
    text_ = bytes_.get();
  }
  std::memcpy(bytes_.get() + size_, from, n);
  size_ += n;
}

RowFramer::RowFramer(InputSource& source, Framing framing, bool skip_bom, std::size_t max_row_bytes,
                     bool skip_blank_lines, char delimiter, std::size_t record_bytes)
    : source_(source),
      framing_(framing),
      skip_bom_(skip_bom),
      skip_blank_lines_(skip_blank_lines),
      delimiter_(delimiter),
      max_row_bytes_(max_row_bytes),
      record_bytes_(framing == Framing::fixed ? std::max<std::size_t>(record_bytes, 1) : 0) {}

bool RowFramer::fill(RowBatch& batch) {
  if (at_eof_) return false;
  quote_at_ = kNone;  // more bytes come
  // A block, or for an input of known size what is left of it (and one byte
  // more, to see its end), so that a small input gets a small buffer.
  std::size_t block = kReadBlock;
  const bool all_read = source_.size() > 0 && bytes_read_ >= source_.size();
  if (source_.size() > 0) {
    const std::uint64_t left = all_read ? 0 : source_.size() - bytes_read_;
    block = std::clamp<std::uint64_t>(left + 1, kMinReadBlock, kReadBlock);
  }
  if (bytes_read_ == 0 && source_.positional()) block = std::min(block, kFirstFileReadBlock);
  // The bytes read go behind those buffered while there is room for a block
  // (or, once an input of known size is read, for the read that sees its
  // end): the buffer moves only when there is not, so that the rows of a
  // batch mostly stay where they were read.
  const std::size_t room = capacity_ - end_;
  if (room < block && !(all_read && room > 0)) {
    flush(batch);  // the buffer is about to move
    // Keep the unfinished row (or, when it is being dropped, nothing of it).
    const std::size_t keep_from = dropping_ ? scan_ : begin_;
    if (keep_from > 0) {
      std::memmove(buffer_.get(), buffer_.get() + keep_from, end_ - keep_from);
      end_ -= keep_from;
      scan_ -= keep_from;
      begin_ = begin_ > keep_from ? begin_ - keep_from : 0;
      if (first_break_ != kNone) first_break_ -= keep_from;
    }
    if (capacity_ < end_ + block) {
      // Grown without filling: only the bytes read into it are ever looked at.
      capacity_ = std::max(end_ + block, 2 * capacity_);
      std::unique_ptr<char[]> grown(new char[capacity_]);
      if (end_ > 0) std::memcpy(grown.get(), buffer_.get(), end_);
      buffer_ = std::move(grown);
    }
  }
  const long got = source_.read(buffer_.get() + end_, std::min(block, capacity_ - end_), error_);
  if (got <= 0) {
    at_eof_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  bytes_read_ += static_cast<std::uint64_t>(got);
  return true;
}

std::size_t RowFramer::next_quote(std::size_t from) {
  // One search serves every line up to the next quote.
  if (quote_at_ == kNone || quote_at_ < from) {
    const void* q = std::memchr(buffer_.get() + from, '"', end_ - from);
    quote_at_ = q ? static_cast<std::size_t>(static_cast<const char*>(q) - buffer_.get()) : end_;
  }
  return quote_at_;
}

bool RowFramer::find_row_end(std::size_t& row_end) {
  const char* data = buffer_.get();
  while (scan_ < end_) {
    const char* nl = static_cast<const char*>(std::memchr(data + scan_, '\n', end_ - scan_));
    const std::size_t stop = nl ? static_cast<std::size_t>(nl - data) : end_;
    if (framing_ == Framing::lines) {
      scan_ = stop;
    } else if (next_quote(scan_) >= stop) {
      // No quote before the line feed: inside quotes the state stays;
      // outside, each delimiter starts a field and any other byte is inside one.
      if (stop > scan_ && state_ != CsvState::quoted)
        state_ = data[stop - 1] == delimiter_ ? CsvState::field_start : CsvState::unquoted;
      scan_ = stop;
    } else {
      for (; scan_ < stop; ++scan_) csv_step(state_, data[scan_], delimiter_);
    }
    if (nl == nullptr) return false;
    // At the line feed. A row being dropped ends here whatever its quotes.
    if (framing_ == Framing::csv && state_ == CsvState::quoted && !dropping_) {
      if (first_break_ == kNone) first_break_ = scan_;
      ++row_newlines_;
      ++scan_;
      continue;
    }
    state_ = CsvState::field_start;
    row_end = scan_;
    return true;
  }
  return false;
}

inline void RowFramer::keep_row(RowBatch& batch, RawRow& row, std::size_t from, std::size_t to) {
  if (!pending_) {
    pending_ = true;
    pending_from_ = pending_to_ = from;
  }
  row.offset = batch.size_ + (from - pending_from_);
  row.length = to - from;
  row_bytes_ += row.length;
  pending_to_ = to;
}

bool RowFramer::append_record(RowBatch& batch) {
  started_ = true;
  if (next_row_offset() >= stop_at_) return false;
  while (end_ - begin_ < record_bytes_ && fill(batch)) {
  }
  const std::size_t left = end_ - begin_;
  if (left < record_bytes_) {
    if (left > 0 && error_.empty())
      error_ = source_.name() + ": " + std::to_string(left) + (left == 1 ? " byte" : " bytes") +
               " left over after the last whole record (a record holds " +
               std::to_string(record_bytes_) + " bytes)";
    return false;
  }
  RawRow row;
  row.line = line_++;
  row.offset = batch_size(batch);
  keep_row(batch, row, begin_, begin_ + record_bytes_);
  begin_ = scan_ = begin_ + record_bytes_;
  batch.bytes_read = bytes_read_;
  batch.rows.push_back(row);
  return true;
}

bool RowFramer::append_row(RowBatch& batch) {
  if (framing_ == Framing::fixed) return append_record(batch);
  if (!started_) {
    started_ = true;
    while (end_ < kBom.size() && fill(batch)) {
    }
    if (skip_bom_ && std::string_view(buffer_.get(), end_).substr(0, kBom.size()) == kBom)
      begin_ = scan_ = kBom.size();
  }
  for (;;) {
    if (next_row_offset() >= stop_at_) return false;
    std::size_t row_end = 0;
    bool found = find_row_end(row_end);
    // A row that runs past the limit, or to the end of the input, inside
    // quotes opened on an earlier line ends at its first line feed.
    bool unclosed = false;
    // Once more bytes than the limit and a CR are scanned, the row is too
    // long whatever comes: it is dropped up to its first line feed, or, when
    // that is behind, ended there. Only the bytes decide, never how they
    // came in reads, so framing gives the same rows from any row start.
    while (!found) {
      if (!dropping_ && scan_ - begin_ > max_row_bytes_ + 1) {
        unclosed = first_break_ != kNone;
        if (unclosed) break;
        dropping_ = true;
      }
      if (!fill(batch)) break;
      found = find_row_end(row_end);
    }
    if (!found && !dropping_ && begin_ == end_) return false;  // nothing left

    std::size_t stop = found ? row_end : end_;
    if (stop > begin_ && buffer_[stop - 1] == '\r') --stop;
    // A row over several lines that is longer than the limit, or still in
    // quotes at the end of the input, was not closed within the limit.
    if (!unclosed && first_break_ != kNone && !dropping_)
      unclosed = stop - begin_ > max_row_bytes_ || (!found && state_ == CsvState::quoted);
    if (unclosed) {
      end_at_first_line(batch);
      return true;
    }

    RawRow row;
    row.line = line_;
    row.start = bytes_read_ - end_ + begin_;
    if (dropping_ || stop - begin_ > max_row_bytes_) {
      row.problem = RawRow::Problem::too_long;
    } else if (!found && framing_ == Framing::csv && state_ == CsvState::quoted) {
      row.problem = RawRow::Problem::open_quote;
    }
    // An empty line is not a row, nor, in a text format, one of blanks.
    const bool no_row = row.problem == RawRow::Problem::none &&
                        (stop == begin_ || (skip_blank_lines_ && only_blanks(begin_, stop)));
    row.offset = batch_size(batch);
    // A row with a quote left open is its one line, within the limit: kept,
    // so that it can be given back as it was written.
    if (row.problem != RawRow::Problem::too_long) keep_row(batch, row, begin_, stop);
    line_ += 1 + row_newlines_;
    row_newlines_ = 0;
    first_break_ = kNone;
    dropping_ = false;
    state_ = CsvState::field_start;
    begin_ = scan_ = found ? row_end + 1 : end_;
    batch.bytes_read = bytes_read_;
    if (no_row) {
      if (!found) return false;
      continue;
    }
    batch.rows.push_back(row);
    return true;
  }
}

void RowFramer::take_plain_rows(RowBatch& batch, std::size_t max_rows, std::size_t max_bytes) {
  if (!started_ || framing_ == Framing::fixed) return;
  const char* data = buffer_.get();
  // Rows that begin before the stop are taken: stop_at_ counted in the
  // buffer (whose first byte is byte bytes_read_ - end_ of the source).
  const std::uint64_t buffer_at = bytes_read_ - end_;
  if (stop_at_ <= buffer_at) return;
  const std::size_t stop =
      static_cast<std::size_t>(std::min<std::uint64_t>(stop_at_ - buffer_at, end_));
  std::size_t at = begin_;
  // Held in locals for the loop, as the growth of batch.rows could change
  // the members for all the compiler knows.
  const std::size_t end = end_, max_row_bytes = max_row_bytes_;
  const bool skip_blank_lines = skip_blank_lines_, csv = framing_ == Framing::csv;
  std::uint64_t line = line_;
  while (at < stop && batch.rows.size() < max_rows && row_bytes_ < max_bytes) {
    const char* nl = static_cast<const char*>(std::memchr(data + at, '\n', end - at));
    if (nl == nullptr) break;
    const std::size_t row_end = static_cast<std::size_t>(nl - data);
    std::size_t to = row_end;
    if (to > at && data[to - 1] == '\r') --to;
    if (to == at || to - at > max_row_bytes) break;
    if (skip_blank_lines && (data[at] == ' ' || data[at] == '\t')) break;
    if (csv && next_quote(at) < row_end) break;
    RawRow row;
    row.line = line++;
    row.start = buffer_at + at;
    keep_row(batch, row, at, to);
    batch.rows.push_back(row);
    at = row_end + 1;
  }
  line_ = line;
  if (at != begin_) {
    begin_ = scan_ = at;
    batch.bytes_read = bytes_read_;
  }
}

void RowFramer::end_at_first_line(RowBatch& batch) {
  RawRow row;
  row.line = line_;
  row.start = bytes_read_ - end_ + begin_;
  row.problem = first_break_ - begin_ > max_row_bytes_ ? RawRow::Problem::too_long
                                                       : RawRow::Problem::open_quote;
  row.offset = batch_size(batch);
  // The first line, as that row holds it: kept when within the limit.
  if (row.problem == RawRow::Problem::open_quote) {
    std::size_t to = first_break_;
    if (to > begin_ && buffer_[to - 1] == '\r') --to;
    keep_row(batch, row, begin_, to);
  }
  batch.rows.push_back(row);
  batch.bytes_read = bytes_read_;
  line_ += 1;
  begin_ = scan_ = first_break_ + 1;
  first_break_ = kNone;
  row_newlines_ = 0;
  state_ = CsvState::field_start;
}

void RowFramer::flush(RowBatch& batch) {
  if (pending_) batch.append(buffer_.get() + pending_from_, pending_to_ - pending_from_);
  pending_ = false;
  pending_from_ = pending_to_ = 0;
}

void RowFramer::end_batch(RowBatch& batch) {
  const bool nothing_follows = (at_eof_ && begin_ == end_) || next_row_offset() >= stop_at_;
  if (!pending_ || batch.size_ > 0 || !nothing_follows) {
    flush(batch);
    return;
  }
  // The buffer holds nothing that is framed again: it becomes the batch's
  // text as it stands, and the framer takes the batch's old bytes.
  std::swap(batch.bytes_, buffer_);
  std::swap(batch.capacity_, capacity_);
  batch.text_ = batch.bytes_.get() + pending_from_;
  batch.size_ = pending_to_ - pending_from_;
  pending_ = false;
  pending_from_ = pending_to_ = 0;
  gave_buffer_ = true;
}

void RowFramer::begin_batch(RowBatch& batch) {
  batch.clear();
  if (!buffer_ && batch.bytes_) {
    buffer_ = std::move(batch.bytes_);
    capacity_ = batch.capacity_;
    batch.capacity_ = 0;
    batch.clear();
  }
}

bool RowFramer::only_blanks(std::size_t from, std::size_t to) const {
  for (std::size_t i = from; i < to; ++i)
    if (buffer_[i] != ' ' && buffer_[i] != '\t') return false;
  return true;
}

bool RowFramer::would_wait() const {
  if (at_eof_ || !source_.can_pause()) return false;
  const char* from = buffer_.get() + scan_;
  if (framing_ == Framing::fixed ? end_ - begin_ >= record_bytes_
                                 : std::memchr(from, '\n', end_ - scan_) != nullptr)
    return false;  // a row is there
  return !source_.ready(kPauseMs);
}

bool RowFramer::next_row(RowBatch& batch) {
  begin_batch(batch);
  if (gave_buffer_) return false;
  const bool got = append_row(batch);
  end_batch(batch);
  return got;
}

bool RowFramer::next_batch(RowBatch& batch, std::size_t max_rows, std::size_t max_bytes) {
  begin_batch(batch);
  if (gave_buffer_) return false;
  row_bytes_ = 0;
  for (;;) {
    // Most rows need no more than a line feed found; the rest go through
    // append_row. (A row found whole in the buffer is there without a wait.)
    take_plain_rows(batch, max_rows, max_bytes);
    if (batch.rows.size() >= max_rows || row_bytes_ >= max_bytes) break;
    // An input that pauses (a pipe, a terminal) has the rows it gave priced
    // and written when no more come for a moment, not only when a batch is
    // full or the input ends.
    if (!batch.rows.empty() && would_wait()) break;
    if (!append_row(batch)) break;
  }
  end_batch(batch);
  return !batch.rows.empty();
}

}  // namespace kvpay::cli
