// Compression of an output as it is written: gzip (zlib) or zstd, the
// latter on worker threads of its own unless asked not to. Memory bounded:
// each add() gives what is compressed so far, to be written at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/compression.h"

namespace kvpay::cli {

// The worker threads zstd is given: one per core the process may run on.
std::size_t zstd_worker_count();

class Compressor {
 public:
  // A compressor for choice (not none). Null and error set when the library
  // refuses it. worker_threads: zstd compresses on threads of its own, one
  // per core the process may run on; else on the caller's alone.
  static std::unique_ptr<Compressor> make(CompressionChoice choice, std::string& error,
                                          bool worker_threads = true);
  virtual ~Compressor() = default;

  // Compresses bytes, appending the compressed bytes ready so far to out.
  // False and error set on failure.
  bool add(std::string_view bytes, std::string& out, std::string& error) {
    return run(bytes, Mode::more, out, error);
  }
  // Compresses bytes and appends to out all that was held back, so that
  // what was given so far can be decompressed from what out received.
  bool flush(std::string_view bytes, std::string& out, std::string& error) {
    return run(bytes, Mode::flush, out, error);
  }
  // Ends the compressed data, appending its last bytes to out.
  bool finish(std::string& out, std::string& error) { return run({}, Mode::end, out, error); }

 protected:
  enum class Mode { more, flush, end };
  // Compresses bytes; with flush or end writes what is held back, with end
  // the data's end too; appends to out what is ready.
  virtual bool run(std::string_view bytes, Mode mode, std::string& out, std::string& error) = 0;
};

}  // namespace kvpay::cli
