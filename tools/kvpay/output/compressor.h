// Compression of an output as it is written: gzip (zlib) or zstd, the
// latter on worker threads of its own. Memory bounded: each add() gives
// what is compressed so far, to be written at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/compression.h"

namespace kvpay::cli {

class Compressor {
 public:
  // A compressor for choice (not none). Null and error set when the library
  // refuses it.
  static std::unique_ptr<Compressor> make(CompressionChoice choice, std::string& error);
  virtual ~Compressor() = default;

  // Compresses bytes, appending the compressed bytes ready so far to out.
  // False and error set on failure.
  bool add(std::string_view bytes, std::string& out, std::string& error) {
    return run(bytes, false, out, error);
  }
  // Ends the compressed data, appending its last bytes to out.
  bool finish(std::string& out, std::string& error) { return run({}, true, out, error); }

 protected:
  // Compresses bytes, and at the end (end) writes what is held back and the
  // data's end; appends to out what is ready.
  virtual bool run(std::string_view bytes, bool end, std::string& out, std::string& error) = 0;
};

}  // namespace kvpay::cli
