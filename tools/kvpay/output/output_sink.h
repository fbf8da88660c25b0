// Where output goes: standard output, or a file given with -o.
//
// A regular file given with -o is not touched until the run has written all
// of its output: the output goes to a new file in the same directory, which
// close() puts in place of the file. On Linux that new file has no name
// until then (O_TMPFILE), so that a run killed by any means leaves nothing
// behind; where the file system refuses one, it is a hidden file named
// .FILE.kvpay-XXXXXX. A sink that goes without close() (a fatal error, a
// write error), and a signal that ends the run, drop the new file, so that
// the file stays as it was. When no new file can be made beside it (a full
// or read-only directory), open() fails and the file is not touched.
// Standard output, files that are not regular files (/dev/null, a pipe,
// /dev/stdout) and files with other names (hard links) are written directly.
//
// A file whose name ends in .gz or .zst is written compressed (gzip, zstd),
// as is any output given a compression.
//
// A regular file that the sink opens itself (the new file, or a file with
// other names) and writes as given also takes writes at an offset, from
// any number of threads at once (write_at), so that parts of the output
// made on several threads go out where they belong without passing
// through one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/compression.h"

namespace kvpay::cli {

class Compressor;

class OutputSink {
 public:
  // Opens path ("-" for standard output). Returns null and sets error.
  // Compressed as compress says; without it, as the name says (.gz, .zst).
  static std::unique_ptr<OutputSink> open(const std::string& path, std::string& error,
                                          std::optional<CompressionChoice> compress = {});
  // Drops the new file unless close() put it in place.
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Writes every byte. Returns false on failure; a reader that went away
  // (broken pipe) is reported by closed_by_reader(), anything else by error().
  bool write(std::string_view bytes);
  // Of the bytes of the last write(), how many went out (all of them when it
  // succeeded; none of a failed write to compressed output, where how many
  // the compressed bytes written hold is not known).
  std::size_t last_written() const { return last_written_; }
  // True when write_at may be used: a regular file opened by name, not
  // compressed.
  bool positional() const { return positional_; }
  // The bytes write() has written: where writes at an offset may begin.
  std::uint64_t written() const { return written_; }
  // Writes bytes at offset, without moving write()'s place; safe to call
  // from several threads at once. Returns how many bytes went out (all of
  // them, or fewer when a write failed, which sets error(); of several
  // failures, the first sets it). A file written in place that such a
  // write failed on is cut, as the sink closes, where the first byte not
  // written lies: it holds no part of what came after it.
  std::size_t write_at(std::uint64_t offset, std::string_view bytes);
  // Ends the output (of compressed output, its last bytes written): a file
  // given with -o is closed and put in place of the file of that name.
  // False and error() when that fails, or when a write failed before (the
  // file then stays as it was).
  bool close();

  // True when the file given with -o stays as it was until close().
  bool replaces() const { return !target_.empty(); }
  // True when the sink replaces a file and has not put the new one in place
  // (yet, or because it failed).
  bool left_as_it_was() const { return replaces() && !replaced_; }
  // The name given: the path, or "<stdout>".
  const std::string& name() const { return name_; }
  bool closed_by_reader() const { return closed_by_reader_; }
  const std::string& error() const { return error_; }

 private:
  OutputSink(int fd, std::string name);
  // The file of path, opened as open() says, written as given.
  static std::unique_ptr<OutputSink> open_file(const std::string& path, std::string& error);
  // Writes bytes as they are; false and closed_by_reader_ or error_ when
  // they cannot all be written.
  bool write_bytes(std::string_view bytes);
  // Gives the unnamed new file a name of its own beside target_; false and
  // error_ when it cannot.
  bool name_new_file();
  // Removes the named new file, if there is one still, and stops watching.
  void discard();
  // Closes the descriptor, cutting a file written in place at the first
  // failed write_at; false when closing fails.
  bool close_file();

  int fd_;
  bool owned_ = false;
  std::string name_;
  std::string target_;     // the file the new one replaces; "" when writing directly
  bool unnamed_ = false;   // the new file has no name yet (O_TMPFILE)
  std::string temporary_;  // the new file's name, when it has one
  int watched_ = -1;       // its place among the files a signal leaves as they were
  bool replaced_ = false;
  bool closed_by_reader_ = false;
  bool positional_ = false;
  std::uint64_t written_ = 0;
  std::size_t last_written_ = 0;
  std::mutex error_mutex_;  // for error_ and failed_at_ as write_at sets them
  std::string error_;
  std::optional<std::uint64_t> failed_at_;  // the first byte write_at could not write
  std::unique_ptr<Compressor> compressor_;  // null: written as given
  std::string compressed_;                  // what the compressor gave, to be written
};

// Writes text to standard error, unbuffered, whole.
void to_stderr(std::string_view text);

// True when path names the same file as other ("-": standard input): a
// regular file, a pipe or a terminal; not a device such as /dev/null, which
// any number of names may read and write at once.
bool same_file(const std::string& path, const std::string& other);
// The same for two files written ("-": standard output).
bool same_written_file(const std::string& path, const std::string& other);

}  // namespace kvpay::cli
