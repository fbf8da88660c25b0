// Reads one fuzz input as a whole claims file through the command-line
// tool's own reader (open_input, RowFramer, ClaimReader) and checks what
// the tool relies on: every row ends as records or as an error with a
// message, in input order, with the same outcome whatever the batch size
// and whether or not the reader is reused, and the whole input is read.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/messages.h"
#include "input/claim_reader.h"
#include "input/input_open.h"
#include "input/records_input.h"

namespace kvpay::fuzz {

// The input as a file the tool can open by name, kept in memory.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("kvpay-fuzz-input", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  void assign(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

struct ReadRow {
  std::uint64_t line = 0;
  bool read = false;
  std::string error;
  bool has_id = false;
  std::string id;
  std::string records;  // claim, provider and area index bytes, end to end
  bool operator==(const ReadRow&) const = default;
};

struct ReadFile {
  std::string open_error;
  std::vector<ReadRow> rows;
  std::string read_error;
  std::uint64_t bytes_read = 0;
  bool operator==(const ReadFile&) const = default;
};

// Reads every row of path, max_rows rows per batch; a fresh ClaimReader for
// each row when fresh_reader is set, else one for the whole file.
inline ReadFile read_all(const std::string& path, cli::Format format, std::size_t max_rows,
                         bool fresh_reader) {
  ReadFile out;
  cli::OpenInput input;
  if (!cli::open_input(path, format, input, out.open_error)) return out;
  cli::RowBatch batch;
  auto shared = std::make_unique<cli::ClaimReader>();
  while (input.framer->next_batch(batch, max_rows, std::size_t{1} << 20)) {
    for (const cli::RawRow& raw : batch.rows) {
      if (fresh_reader) shared = std::make_unique<cli::ClaimReader>();
      cli::ClaimRow row;
      ReadRow r;
      r.read = shared->read(*input.file, batch.row_text(raw), raw, row);
      r.line = row.line;
      r.error = row.error;
      r.has_id = row.has_id;
      r.id = row.id;
      if (r.read) {
        const auto& rec = row.records;
        r.records.append(rec.claim.data(), rec.claim.size())
            .append(rec.provider.data(), rec.provider.size())
            .append(rec.wage_index.data(), rec.wage_index.size());
      }
      out.rows.push_back(std::move(r));
    }
  }
  out.read_error = input.framer->error();
  out.bytes_read = input.framer->bytes_read();
  return out;
}

// A message a person can read on a terminal: not empty, and nothing in it
// that a terminal would not show as it is.
inline bool clear_message(std::string_view m) { return !m.empty() && cli::shown_as_it_is(m); }

// Returns the first broken promise, or an empty string.
inline std::string check_claim_reader(cli::Format format, const std::uint8_t* data,
                                      std::size_t size) {
  static MemoryFile file;
  file.assign(data, size);

  const ReadFile got = read_all(file.path(), format, 1, false);
  if (!got.open_error.empty()) {
    if (!clear_message(got.open_error))
      return "unclear message: " + cli::quoted(std::string_view(got.open_error));
    return {};
  }
  if (got.bytes_read != size)
    return "read " + std::to_string(got.bytes_read) + " of " + std::to_string(size) + " bytes";

  std::uint64_t last_line = 0;
  for (const ReadRow& r : got.rows) {
    const std::string where = "line " + std::to_string(r.line) + ": ";
    if (r.line <= last_line) return where + "rows out of order or line counted twice";
    last_line = r.line;
    if (r.read != r.error.empty()) return where + "outcome and message disagree";
    if (!r.read && !clear_message(r.error))
      return where + "unclear message " + cli::quoted(std::string_view(r.error));
    if (r.read && r.records.size() != cli::kClaimLineSize)
      return where + "records of the wrong size";
  }
  // Bytes that no field covers stay blank in rows read from named values.
  if (format != cli::Format::records) {
    std::vector<bool> named(cli::kClaimLineSize, false);
    const std::size_t start[] = {0, 0, 0, KVPAY_CLAIM_RECORD_SIZE,
                                 KVPAY_CLAIM_RECORD_SIZE + KVPAY_PROVIDER_RECORD_SIZE};
    for (const kvpay_field* f : cli::layout().inputs)
      for (int b = 0; b < f->width; ++b) named[start[f->record_id] + f->offset + b] = true;
    for (const ReadRow& r : got.rows)
      for (std::size_t b = 0; r.read && b < named.size(); ++b)
        if (!named[b] && r.records[b] != ' ')
          return "line " + std::to_string(r.line) + ": byte " + std::to_string(b) +
                 " of the records is covered by no field but not blank";
  }

  if (!(read_all(file.path(), format, 4096, true) == got))
    return "rows differ between batches of one row and large batches with fresh readers";
  return {};
}

}  // namespace kvpay::fuzz
