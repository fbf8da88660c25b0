/*
 * Recognises a compression from a path, from an input's first bytes or from an option's text. The
 * path functions share one suffix test, so the name that loses its suffix is the name that was
 * recognised by it.
 */
#include "common/compression.h"

#include <charconv>

#include "common/messages.h"

namespace kvpay::cli {
namespace {

// The length of each view is counted up to the first zero byte, so a magic number containing one
// would need its length given.
constexpr std::string_view kGzipMagic = "\x1f\x8b";
constexpr std::string_view kZstdMagic = "\x28\xb5\x2f\xfd";

// The text must be longer than the suffix: a path that is just ".gz" counts as uncompressed and is
// never cut to nothing.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// True when head starts with magic or is a start of it (more then set).
bool starts_as(std::string_view head, std::string_view magic, bool& more) {
  if (head.size() >= magic.size()) return head.substr(0, magic.size()) == magic;
  more = !head.empty() && magic.substr(0, head.size()) == head;
  return more;
}

}  // namespace

std::string_view compression_name(Compression kind) {
  switch (kind) {
    case Compression::gzip:
      return "gzip";
    case Compression::zstd:
      return "zstd";
    case Compression::none:
      break;
  }
  return "none";
}

Compression compression_from_path(std::string_view path) {
  if (ends_with(path, ".gz")) return Compression::gzip;
  if (ends_with(path, ".zst")) return Compression::zstd;
  return Compression::none;
}

std::string_view without_compression_suffix(std::string_view path) {
  switch (compression_from_path(path)) {
    case Compression::gzip:
      // 3 and 4 are the lengths of ".gz" and ".zst". The result is a view into path and lives no
      // longer than its text.
      return path.substr(0, path.size() - 3);
    case Compression::zstd:
      return path.substr(0, path.size() - 4);
    case Compression::none:
      break;
  }
  return path;
}

Compression compression_from_head(std::string_view head, bool& more) {
  // starts_as writes more only for a head shorter than the magic, so it is cleared first. The
  // single byte 0x1f gives gzip with more set; an empty head gives none with more false.
  more = false;
  if (starts_as(head, kGzipMagic, more)) return Compression::gzip;
  if (starts_as(head, kZstdMagic, more)) return Compression::zstd;
  return Compression::none;
}

std::optional<CompressionChoice> compression_from_text(std::string_view text,
                                                       std::string& problem) {
  const std::size_t colon = text.find(':');
  // Without a colon, find returns npos and the name is the whole text.
  const std::string_view name = text.substr(0, colon);
  CompressionChoice choice;
  int most = 0;
  if (name == "gzip") {
    choice.kind = Compression::gzip;
    most = 9;
  } else if (name == "zstd") {
    choice.kind = Compression::zstd;
    most = 19;
  } else {
    problem = quoted(text) + " is not gzip or zstd (with :LEVEL if wanted)";
    return std::nullopt;
  }
  // The level stays 0, the default, which cannot be asked for by number: "gzip:0" is refused
  // below.
  if (colon == std::string_view::npos) return choice;
  const std::string_view level = text.substr(colon + 1);
  const auto [end, error] =
      std::from_chars(level.data(), level.data() + level.size(), choice.level);
  // The number must use up the whole text, so "gzip:9x" is refused although 9 was read from it,
  // and "gzip:" is refused as empty. The upper limit depends on the name: 12 passes for zstd, not
  // for gzip.
  if (level.empty() || error != std::errc() || end != level.data() + level.size() ||
      choice.level < 1 || choice.level > most) {
    problem.assign("the level of ").append(name).append(" is a whole number from 1 to ");
    problem += std::to_string(most) + ", not " + quoted(level);
    return std::nullopt;
  }
  return choice;
}

}  // namespace kvpay::cli
