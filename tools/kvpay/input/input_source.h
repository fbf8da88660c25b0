// The bytes of one input: a file, or standard input for "-".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/compression.h"

namespace kvpay::cli {

class Decompressor;
class ReadAhead;

class InputSource {
 public:
  // Opens path ("-" for standard input). Returns null and sets error when the
  // input cannot be read.
  static std::unique_ptr<InputSource> open(const std::string& path, std::string& error);
  // Reads up to n bytes into dest: the count, 0 at the end, or -1 with error
  // set. For bytes that arrive other than through a file descriptor.
  using Reader = std::function<long(char* dest, std::size_t n, std::string& error)>;
  // An input whose bytes come from reader, named name in messages.
  // size, when known, is how many bytes it gives (for the size of reads).
  static std::unique_ptr<InputSource> from_reader(std::string name, Reader reader,
                                                  std::uint64_t size = 0);
  // An input whose bytes are already in memory (a library caller's buffer);
  // name is for messages.
  static std::unique_ptr<InputSource> of_bytes(std::string name, std::string bytes);
  // source itself when its first bytes are not gzip or zstd data; else an
  // input of its bytes decompressed, read as a stream (not positional, its
  // size not known), named as source is. Null and error set when the first
  // bytes cannot be read.
  static std::unique_ptr<InputSource> decompressed(std::unique_ptr<InputSource> source,
                                                   std::string& error);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Reads up to n bytes. Returns the count, 0 at the end, or -1 and sets error.
  long read(char* dest, std::size_t n, std::string& error);

  // The first bytes of the input, up to n, without consuming them: later
  // reads return them first. Fewer at the end of a short input.
  std::string_view peek(std::size_t n, std::string& error);
  // Every byte read ahead by peek and not yet returned.
  std::string_view peeked() const { return std::string_view(peeked_).substr(peeked_pos_); }
  // True for an input that can pause: a pipe or a terminal, not a file.
  bool can_pause() const { return !regular_; }

  // False when no byte comes within ms milliseconds from an input that can
  // pause (a pipe, a terminal); true when one is there, at the end, and
  // always for a regular file.
  bool ready(int ms) const;

  // The name for messages: the path, or "<stdin>".
  const std::string& name() const { return name_; }
  // The size of a regular file, else 0.
  std::uint64_t size() const { return size_; }
  // How the bytes read were compressed: none unless made by decompressed().
  Compression compression() const { return compression_; }

  // For a regular file read through its descriptor, also one decompressed:
  // "NAME changed while it was read" when its size or modification time is no longer what it was
  // when it was opened (its rows may be cut or mixed); else "", and for any
  // other input. A read that comes to the end of such a file checks this
  // and fails with that message; a reader by read_at checks it itself once
  // every read is done.
  std::string changed_since_open() const;

  // True for a regular file read through its descriptor: any of its bytes
  // can be read at any time, from any thread, with read_at.
  bool positional() const { return regular_ && fd_ >= 0 && !reader_ && start_ >= 0; }
  // Reads up to n bytes from offset, counted from where this input began
  // (bytes peeked included), without moving the position of read. Returns
  // the count, 0 at the end, or -1 and sets error.
  long read_at(std::uint64_t offset, char* dest, std::size_t n, std::string& error) const;

 private:
  InputSource(int fd, bool owned, std::string name, std::uint64_t size, bool regular);
  long read_fd(char* dest, std::size_t n, std::string& error);

  int fd_;
  Reader reader_;                               // when set, read instead of fd_
  std::unique_ptr<Decompressor> decompressor_;  // when set, read instead of fd_
  // For a regular file, decompressor_ run on a thread of its own; read
  // instead of it. (Declared after it: it goes first.)
  std::unique_ptr<ReadAhead> read_ahead_;
  Compression compression_ = Compression::none;
  bool owned_;
  std::string peeked_;  // bytes read ahead by peek, not yet returned
  std::size_t peeked_pos_ = 0;
  std::string name_;
  std::uint64_t size_;
  bool regular_;
  // The modification time of a regular file when it was opened.
  std::int64_t opened_seconds_ = 0;
  std::int64_t opened_nanoseconds_ = 0;
  // The offset in the file of the first byte of this input, or -1 when
  // not known.
  std::int64_t start_ = -1;
  // A read returned the end: none is made again, so that a terminal's end
  // of input (Ctrl-D) is needed once.
  bool at_end_ = false;
};

}  // namespace kvpay::cli
