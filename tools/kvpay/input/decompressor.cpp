#include "input/decompressor.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <climits>

#include "input/input_source.h"

namespace kvpay::cli {
namespace {

// How much of the compressed input is held at a time.
constexpr std::size_t kCompressedBlock = 256 * 1024;
// How much of it libzstd is given at a time: a call that fails does not say
// how far it read, so the byte an error names is at most this far past the
// block where it was found.
constexpr std::size_t kZstdFeed = 16 * 1024;

class GzipDecompressor final : public Decompressor {
 public:
  explicit GzipDecompressor(std::unique_ptr<InputSource> source) : Decompressor(std::move(source)) {
    // 16 + the largest window: gzip members only, not bare zlib data.
    ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
  }
  ~GzipDecompressor() override { inflateEnd(&stream_); }

 private:
  Step step(const char*& in, const char* in_end, char*& out, char* out_end,
            std::string& problem) override {
    if (!ok_) {
      problem = "zlib could not start";
      return Step::corrupt;
    }
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(in_end - in, UINT_MAX));
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(out_end - out, UINT_MAX));
    const int result = inflate(&stream_, Z_NO_FLUSH);
    in = reinterpret_cast<const char*>(stream_.next_in);
    out = reinterpret_cast<char*>(stream_.next_out);
    if (result == Z_STREAM_END) {
      inflateReset(&stream_);
      return Step::ended;
    }
    // Z_BUF_ERROR: nothing could be done with what there is; more is needed.
    if (result == Z_OK || result == Z_BUF_ERROR) return Step::going;
    problem = stream_.msg != nullptr ? stream_.msg : "zlib error " + std::to_string(result);
    return Step::corrupt;
  }
  Compression kind() const override { return Compression::gzip; }

  z_stream stream_{};
  bool ok_ = false;
};

class ZstdDecompressor final : public Decompressor {
 public:
  explicit ZstdDecompressor(std::unique_ptr<InputSource> source)
      : Decompressor(std::move(source)), stream_(ZSTD_createDStream()) {}
  ~ZstdDecompressor() override { ZSTD_freeDStream(stream_); }

 private:
  Step step(const char*& in, const char* in_end, char*& out, char* out_end,
            std::string& problem) override {
    if (stream_ == nullptr) {
      problem = "libzstd could not start";
      return Step::corrupt;
    }
    ZSTD_inBuffer from{in, std::min<std::size_t>(in_end - in, kZstdFeed), 0};
    ZSTD_outBuffer to{out, static_cast<std::size_t>(out_end - out), 0};
    // The decoder's window is bounded by its default limit, so memory is too.
    const std::size_t result = ZSTD_decompressStream(stream_, &to, &from);
    in += from.pos;
    out += to.pos;
    if (ZSTD_isError(result)) {
      problem = ZSTD_getErrorName(result);
      return Step::corrupt;
    }
    return result == 0 ? Step::ended : Step::going;  // 0: a frame decoded and given whole
  }
  Compression kind() const override { return Compression::zstd; }

  ZSTD_DStream* stream_;
};

}  // namespace

std::unique_ptr<Decompressor> Decompressor::make(Compression kind,
                                                 std::unique_ptr<InputSource> source) {
  if (kind == Compression::gzip) return std::make_unique<GzipDecompressor>(std::move(source));
  return std::make_unique<ZstdDecompressor>(std::move(source));
}

Decompressor::Decompressor(std::unique_ptr<InputSource> source)
    : source_(std::move(source)), in_(new char[kCompressedBlock]) {}

Decompressor::~Decompressor() = default;

bool Decompressor::ready(int ms) const {
  return held_ || in_from_ < in_to_ || input_ended_ || source_->ready(ms);
}

bool Decompressor::refill(std::string& error) {
  if (input_ended_) return false;
  const long got = source_->read(in_.get(), kCompressedBlock, error);
  if (got <= 0) {
    input_ended_ = got == 0;
    return false;
  }
  in_from_ = 0;
  in_to_ = static_cast<std::size_t>(got);
  return true;
}

long Decompressor::fail(std::string message, std::string& error) {
  failed_ = true;
  error_ = std::move(message);
  error = error_;
  return -1;
}

long Decompressor::read(char* dest, std::size_t n, std::string& error) {
  if (failed_) {
    error = error_;  // every read after a failure fails the same way
    return -1;
  }
  char* out = dest;
  char* const out_end = dest + n;
  while (out == dest && n > 0) {
    if (in_from_ == in_to_ && !held_ && !refill(error)) {
      if (!error.empty()) return fail(error, error);
      if (!inside_) return 0;
      // The last member or frame has no end: the file was cut short, or a
      // damaged byte made the decoder read on past where its end was.
      return fail(source_->name() + ": " + std::string(compression_name(kind())) +
                      " data ends at byte " + std::to_string(consumed_) + " inside a " +
                      (kind() == Compression::gzip ? "member" : "frame") + ": cut short or damaged",
                  error);
    }
    const char* in = in_.get() + in_from_;
    const char* const in_before = in;
    char* const out_before = out;
    std::string problem;
    const Step done = step(in, in_.get() + in_to_, out, out_end, problem);
    consumed_ += static_cast<std::uint64_t>(in - in_before);
    in_from_ = static_cast<std::size_t>(in - in_.get());
    const bool moved = in != in_before || out != out_before;
    if (done == Step::corrupt || (!moved && !held_))
      return fail(source_->name() + ": corrupt " + std::string(compression_name(kind())) +
                      " data at byte " + std::to_string(consumed_) + ": " +
                      (problem.empty() ? std::string("no progress") : problem),
                  error);
    if (done == Step::ended)
      inside_ = false;
    else if (moved)
      inside_ = true;
    // A full output may leave decoded bytes in the decoder; none that gave
    // nothing more has any.
    held_ = done == Step::going && out == out_end;
  }
  return static_cast<long>(out - dest);
}

}  // namespace kvpay::cli
