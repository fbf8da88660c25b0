// Where output goes: standard output, or a file given with -o.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kvpay::cli {

class OutputSink {
 public:
  // Opens path ("-" for standard output). Returns null and sets error.
  static std::unique_ptr<OutputSink> open(const std::string& path, std::string& error);
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Writes every byte. Returns false on failure; a reader that went away
  // (broken pipe) is reported by closed_by_reader(), anything else by error().
  bool write(std::string_view bytes);
  // Closes a file given with -o; false and error() when that fails.
  bool close();

  bool closed_by_reader() const { return closed_by_reader_; }
  const std::string& error() const { return error_; }

 private:
  OutputSink(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {}
  int fd_;
  bool owned_;
  std::string name_;
  bool closed_by_reader_ = false;
  std::string error_;
};

// Writes text to standard error, unbuffered, whole.
void to_stderr(std::string_view text);

// True when path names the same regular file as other ("-": standard input).
bool same_file(const std::string& path, const std::string& other);

}  // namespace kvpay::cli
