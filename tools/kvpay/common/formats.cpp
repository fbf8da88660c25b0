/*
 * Maps a format name or a path's extension to a Format, matching case exactly; anything else gives
 * nullopt and is left to the caller.
 */
#include "common/formats.h"

namespace kvpay::cli {

std::optional<Format> format_from_name(std::string_view name) {
  if (name == "csv") return Format::csv;
  if (name == "jsonl") return Format::jsonl;
  if (name == "records") return Format::records;
  return std::nullopt;
}

std::optional<Format> format_from_path(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // A dot before the last slash belongs to a directory, so "run.d/claims" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  const std::string_view ext = path.substr(dot + 1);
  if (ext == "csv") return Format::csv;
  if (ext == "jsonl" || ext == "ndjson") return Format::jsonl;
  if (ext == "dat") return Format::records;
  return std::nullopt;
}

}  // namespace kvpay::cli
