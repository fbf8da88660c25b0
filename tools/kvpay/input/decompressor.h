// The bytes of a gzip or zstd input as they were before compression, read
// as a stream from the compressed input, a block of it at a time (memory
// bounded whatever the size). Concatenated gzip members and zstd frames
// are read one after the other, as their programs do.
//
// Compressed data that ends inside a member or frame (a file cut short), or
// that its decoder refuses (a damaged byte, a wrong checksum, bytes after
// the end that are no member or frame), is an error that names the byte of
// the compressed input where it was found, never an early end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/compression.h"

namespace kvpay::cli {

class InputSource;

class Decompressor {
 public:
  // Reads the compressed bytes of source (kind: gzip or zstd).
  static std::unique_ptr<Decompressor> make(Compression kind, std::unique_ptr<InputSource> source);
  virtual ~Decompressor();
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Reads up to n decompressed bytes. Returns the count, 0 at the end, or -1
  // and sets error ("NAME: ...").
  long read(char* dest, std::size_t n, std::string& error);
  // True when a read need not wait: decompressed bytes are held, or the
  // compressed input has some (see InputSource::ready).
  bool ready(int ms) const;
  // The compressed input.
  const InputSource& source() const { return *source_; }

 protected:
  explicit Decompressor(std::unique_ptr<InputSource> source);

  // What one step of the decoder did.
  enum class Step {
    going,    // more to come in this member or frame
    ended,    // a member or frame ended (the next one may follow)
    corrupt,  // the decoder refused the data
  };
  // Decodes from in (up to in_end) into out (up to out_end), moving both on.
  // A corrupt step sets problem to the decoder's reason.
  virtual Step step(const char*& in, const char* in_end, char*& out, char* out_end,
                    std::string& problem) = 0;
  virtual Compression kind() const = 0;

 private:
  // The next block of the compressed input; false at its end or on an error
  // (error then set).
  bool refill(std::string& error);
  // Sets error (and error_, for the reads after) to message; returns -1.
  long fail(std::string message, std::string& error);

  std::unique_ptr<InputSource> source_;
  std::unique_ptr<char[]> in_;
  std::size_t in_from_ = 0, in_to_ = 0;
  std::uint64_t consumed_ = 0;  // compressed bytes before in_ + in_from_
  bool inside_ = false;         // a member or frame begun and not ended
  bool held_ = false;           // the decoder may hold output not yet given
  bool input_ended_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace kvpay::cli
