#include "input/row_framer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kvpay::cli {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kMinReadBlock = 1 << 12;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

RowFramer::RowFramer(InputSource& source, Framing framing, bool skip_bom, std::size_t max_row_bytes,
                     bool skip_blank_lines, char delimiter)
    : source_(source),
      framing_(framing),
      skip_bom_(skip_bom),
      skip_blank_lines_(skip_blank_lines),
      delimiter_(delimiter),
      max_row_bytes_(max_row_bytes) {}

bool RowFramer::fill() {
  if (at_eof_) return false;
  // Keep the unfinished row (or, when it is being dropped, nothing of it).
  const std::size_t keep_from = dropping_ ? scan_ : begin_;
  quote_at_ = kNone;  // offsets change, and more bytes come
  if (keep_from > 0) {
    std::memmove(buffer_.get(), buffer_.get() + keep_from, end_ - keep_from);
    end_ -= keep_from;
    scan_ -= keep_from;
    begin_ = begin_ > keep_from ? begin_ - keep_from : 0;
    if (first_break_ != kNone) first_break_ -= keep_from;
  }
  // A block, or for an input of known size what is left of it (and one byte
  // more, to see its end), so that a small input gets a small buffer.
  std::size_t block = kReadBlock;
  if (source_.size() > 0) {
    const std::uint64_t left = source_.size() > bytes_read_ ? source_.size() - bytes_read_ : 0;
    block = std::clamp<std::uint64_t>(left + 1, kMinReadBlock, kReadBlock);
  }
  if (capacity_ < end_ + block) {
    // Grown without filling: only the bytes read into it are ever looked at.
    capacity_ = std::max(end_ + block, 2 * capacity_);
    std::unique_ptr<char[]> grown(new char[capacity_]);
    if (end_ > 0) std::memcpy(grown.get(), buffer_.get(), end_);
    buffer_ = std::move(grown);
  }
  const long got = source_.read(buffer_.get() + end_, block, error_);
  if (got <= 0) {
    at_eof_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  bytes_read_ += static_cast<std::uint64_t>(got);
  return true;
}

std::size_t RowFramer::next_quote() {
  // One search serves every line up to the next quote.
  if (quote_at_ == kNone || quote_at_ < scan_) {
    const void* q = std::memchr(buffer_.get() + scan_, '"', end_ - scan_);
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
    } else if (next_quote() >= stop) {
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

bool RowFramer::append_row(RowBatch& batch) {
  if (!started_) {
    started_ = true;
    while (end_ < kBom.size() && fill()) {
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
      flush(batch);  // the buffer is about to move
      if (!fill()) break;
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
    if (dropping_ || stop - begin_ > max_row_bytes_) {
      row.problem = RawRow::Problem::too_long;
    } else if (!found && framing_ == Framing::csv && state_ == CsvState::quoted) {
      row.problem = RawRow::Problem::open_quote;
    }
    // An empty line is not a row, nor, in a text format, one of blanks.
    const bool no_row = row.problem == RawRow::Problem::none &&
                        (stop == begin_ || (skip_blank_lines_ && only_blanks(begin_, stop)));
    row.offset = batch_size(batch);
    if (row.problem == RawRow::Problem::none) {
      if (!pending_) {
        pending_ = true;
        pending_from_ = pending_to_ = begin_;
      }
      row.offset = batch.text.size() + (begin_ - pending_from_);
      row.length = stop - begin_;
      row_bytes_ += row.length;
      pending_to_ = stop;
    }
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

void RowFramer::end_at_first_line(RowBatch& batch) {
  RawRow row;
  row.line = line_;
  row.problem = first_break_ - begin_ > max_row_bytes_ ? RawRow::Problem::too_long
                                                       : RawRow::Problem::open_quote;
  row.offset = batch_size(batch);
  batch.rows.push_back(row);
  batch.bytes_read = bytes_read_;
  line_ += 1;
  begin_ = scan_ = first_break_ + 1;
  first_break_ = kNone;
  row_newlines_ = 0;
  state_ = CsvState::field_start;
}

void RowFramer::flush(RowBatch& batch) {
  if (pending_) batch.text.append(buffer_.get() + pending_from_, pending_to_ - pending_from_);
  pending_ = false;
  pending_from_ = pending_to_ = 0;
}

bool RowFramer::only_blanks(std::size_t from, std::size_t to) const {
  for (std::size_t i = from; i < to; ++i)
    if (buffer_[i] != ' ' && buffer_[i] != '\t') return false;
  return true;
}

bool RowFramer::would_wait() const {
  if (at_eof_ || !source_.can_pause()) return false;
  const char* from = buffer_.get() + scan_;
  if (std::memchr(from, '\n', end_ - scan_) != nullptr) return false;  // a row is there
  return !source_.ready(kPauseMs);
}

bool RowFramer::next_row(RowBatch& batch) {
  batch.clear();
  const bool got = append_row(batch);
  flush(batch);
  return got;
}

bool RowFramer::next_batch(RowBatch& batch, std::size_t max_rows, std::size_t max_bytes) {
  batch.clear();
  row_bytes_ = 0;
  while (batch.rows.size() < max_rows && row_bytes_ < max_bytes) {
    // An input that pauses (a pipe, a terminal) has the rows it gave priced
    // and written when no more come for a moment, not only when a batch is
    // full or the input ends.
    if (!batch.rows.empty() && would_wait()) break;
    if (!append_row(batch)) break;
  }
  flush(batch);
  return !batch.rows.empty();
}

}  // namespace kvpay::cli
