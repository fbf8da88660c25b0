// The compressions the tool reads and writes: gzip and zstd, told by a
// file's name (.gz, .zst) or by its first bytes, or chosen with a level.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvpay::cli {

enum class Compression { none, gzip, zstd };

// A compression and its level; level 0 is the compression's default.
struct CompressionChoice {
  Compression kind = Compression::none;
  int level = 0;
};

// The word for messages: "gzip", "zstd", "none".
std::string_view compression_name(Compression kind);

// By the name's last extension: .gz is gzip, .zst zstd, else none.
Compression compression_from_path(std::string_view path);
// path without a last .gz or .zst: "claims.csv.gz" -> "claims.csv".
std::string_view without_compression_suffix(std::string_view path);

// What the first bytes of an input say: the compression whose magic number
// head starts with, or of which head is a start (more is then set: more
// bytes tell whether it is), else none.
Compression compression_from_head(std::string_view head, bool& more);

// "gzip", "zstd", "gzip:9", "zstd:19" (--compress). Returns nullopt and sets
// problem when text is none of those: levels 1 to 9 for gzip, 1 to 19 for zstd.
std::optional<CompressionChoice> compression_from_text(std::string_view text, std::string& problem);

}  // namespace kvpay::cli
