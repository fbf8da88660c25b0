// Where output goes: standard output, or a file given with -o.
//
// A file given with -o is not touched until the run has written all of its
// output: the output goes to a temporary file in the same directory, which
// close() renames over the file. A sink that goes without close() (a fatal
// error, a write error), and a signal that ends the run, remove the
// temporary file, so that the file stays as it was. Standard output and
// files that are not regular files (/dev/null, a pipe) are written directly.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kvpay::cli {

class OutputSink {
 public:
  // Opens path ("-" for standard output). Returns null and sets error.
  static std::unique_ptr<OutputSink> open(const std::string& path, std::string& error);
  // Removes the temporary file unless close() put it in place.
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Writes every byte. Returns false on failure; a reader that went away
  // (broken pipe) is reported by closed_by_reader(), anything else by error().
  bool write(std::string_view bytes);
  // Ends the output: a file given with -o is closed and put in place of the
  // file of that name. False and error() when that fails, or when a write
  // failed before (the file then stays as it was).
  bool close();

  // True when the file given with -o stays as it was until close().
  bool replaces() const { return !target_.empty(); }
  // The name given: the path, or "<stdout>".
  const std::string& name() const { return name_; }
  bool closed_by_reader() const { return closed_by_reader_; }
  const std::string& error() const { return error_; }

 private:
  OutputSink(int fd, bool owned, std::string name, std::string target = {},
             std::string temporary = {})
      : fd_(fd),
        owned_(owned),
        name_(std::move(name)),
        target_(std::move(target)),
        temporary_(std::move(temporary)) {}
  // Removes the temporary file, if there is one still.
  void discard();

  int fd_;
  bool owned_;
  std::string name_;
  std::string target_;     // the file the temporary one replaces
  std::string temporary_;  // "" when writing directly
  bool closed_by_reader_ = false;
  std::string error_;
};

// Writes text to standard error, unbuffered, whole.
void to_stderr(std::string_view text);

// True when path names the same regular file as other ("-": standard input).
bool same_file(const std::string& path, const std::string& other);

}  // namespace kvpay::cli
