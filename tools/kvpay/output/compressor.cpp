#include "output/compressor.h"

#include <zlib.h>
#include <zstd.h>

#include <climits>

#include "common/worker_count.h"

namespace kvpay::cli {
namespace {

// How much compressed output is made room for at a time.
constexpr std::size_t kOutBlock = 128 * 1024;

class GzipCompressor final : public Compressor {
 public:
  bool start(int level, std::string& error) {
    // 16 + the largest window: a gzip member, as gzip writes it.
    started_ = deflateInit2(&stream_, level == 0 ? Z_DEFAULT_COMPRESSION : level, Z_DEFLATED,
                            16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!started_) error = "zlib could not start";
    return started_;
  }
  ~GzipCompressor() override {
    if (started_) deflateEnd(&stream_);
  }

 private:
  bool run(std::string_view bytes, Mode mode, std::string& out, std::string& error) override {
    const int flush = mode == Mode::end     ? Z_FINISH
                      : mode == Mode::flush ? Z_SYNC_FLUSH
                                            : Z_NO_FLUSH;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      const std::size_t had = out.size();
      out.resize(had + kOutBlock);
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + had);
      stream_.avail_out = static_cast<uInt>(kOutBlock);
      const int result = deflate(&stream_, flush);
      out.resize(out.size() - stream_.avail_out);
      if (result == Z_STREAM_END) return true;
      if (result != Z_OK && result != Z_BUF_ERROR) {
        error = "zlib error " + std::to_string(result);
        return false;
      }
      // Done when all is taken in and, for the end, nothing is held back
      // (a flush is complete once it leaves room in the output).
      if (flush != Z_FINISH && stream_.avail_in == 0 && stream_.avail_out != 0) return true;
    }
  }

  z_stream stream_{};
  bool started_ = false;
};

class ZstdCompressor final : public Compressor {
 public:
  bool start(int level, bool worker_threads, std::string& error) {
    stream_ = ZSTD_createCCtx();
    // A checksum, so that a damaged byte is found when the file is read.
    if (stream_ == nullptr ||
        ZSTD_isError(ZSTD_CCtx_setParameter(stream_, ZSTD_c_compressionLevel,
                                            level == 0 ? ZSTD_CLEVEL_DEFAULT : level)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(stream_, ZSTD_c_checksumFlag, 1))) {
      error = "libzstd could not start";
      return false;
    }
    // Worker threads where the library was built with them; else one.
    if (worker_threads)
      (void)ZSTD_CCtx_setParameter(stream_, ZSTD_c_nbWorkers,
                                   static_cast<int>(zstd_worker_count()));
    return true;
  }
  ~ZstdCompressor() override { ZSTD_freeCCtx(stream_); }

 private:
  bool run(std::string_view bytes, Mode how, std::string& out, std::string& error) override {
    const ZSTD_EndDirective mode = how == Mode::end     ? ZSTD_e_end
                                   : how == Mode::flush ? ZSTD_e_flush
                                                        : ZSTD_e_continue;
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    for (;;) {
      const std::size_t had = out.size();
      out.resize(had + kOutBlock);
      ZSTD_outBuffer to{out.data() + had, kOutBlock, 0};
      const std::size_t left = ZSTD_compressStream2(stream_, &to, &in, mode);
      out.resize(had + to.pos);
      if (ZSTD_isError(left)) {
        error = std::string("libzstd: ") + ZSTD_getErrorName(left);
        return false;
      }
      // The end, or a flush, is written when nothing is left to flush; a
      // continued stream may hold bytes in its workers until later.
      if (mode != ZSTD_e_continue ? left == 0 : in.pos == in.size) return true;
    }
  }

  ZSTD_CCtx* stream_ = nullptr;
};

}  // namespace

std::size_t zstd_worker_count() { return worker_count(0); }

std::unique_ptr<Compressor> Compressor::make(CompressionChoice choice, std::string& error,
                                             bool worker_threads) {
  if (choice.kind == Compression::gzip) {
    auto gzip = std::make_unique<GzipCompressor>();
    if (!gzip->start(choice.level, error)) return nullptr;
    return gzip;
  }
  auto zstd = std::make_unique<ZstdCompressor>();
  if (!zstd->start(choice.level, worker_threads, error)) return nullptr;
  return zstd;
}

}  // namespace kvpay::cli
