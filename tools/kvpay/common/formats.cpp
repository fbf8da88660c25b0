#include "common/formats.h"

#include "common/compression.h"

namespace kvpay::cli {
namespace {

// What follows the last dot of the file name, or "", a last .gz or .zst
// left out: "claims.csv.gz" is a CSV file.
std::string_view extension(std::string_view path) {
  path = without_compression_suffix(path);
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

std::optional<Format> format_from_name(std::string_view name) {
  if (name == "csv") return Format::csv;
  if (name == "jsonl") return Format::jsonl;
  if (name == "records") return Format::records;
  return std::nullopt;
}

std::optional<Format> format_from_path(std::string_view path) {
  const std::string_view ext = extension(path);
  if (ext == "csv" || ext == "tsv") return Format::csv;
  if (ext == "jsonl" || ext == "ndjson") return Format::jsonl;
  if (ext == "dat") return Format::records;
  return std::nullopt;
}

bool format_needs_option(std::string_view path) {
  return path != "-" && !format_from_path(path) && compression_from_path(path) == Compression::none;
}

char csv_delimiter_for(std::string_view path, std::optional<char> given) {
  if (given) return *given;
  return extension(path) == "tsv" ? '\t' : ',';
}

}  // namespace kvpay::cli
