// What the framing tests share: an input written to a temporary file, and
// rows as plain values to compare.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "input/row_framer.h"

namespace kvpay::cli::test {

// Gives tests a file with exact bytes, and framed rows they can compare and print. A TempFile owns
// its file and removes it when destroyed, so it must outlive the reads; append_rows turns a batch
// into Row values.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/kvpay-framer-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp");
    close(fd);
    path_ = name;
    // Binary mode keeps line endings as given, and the unnamed stream closes with this statement,
    // so the bytes are written out before the constructor returns.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Row {
  std::uint64_t line;
  std::string text;
  RawRow::Problem problem;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{line " << r.line << ", '" << r.text << "', problem " << static_cast<int>(r.problem)
            << "}";
}

inline void append_rows(const RowBatch& batch, std::vector<Row>& rows) {
  // Each text is copied, so the rows stay valid when the batch is filled again.
  for (const RawRow& r : batch.rows)
    rows.push_back({r.line, std::string(batch.row_text(r)), r.problem});
}

}  // namespace kvpay::cli::test
