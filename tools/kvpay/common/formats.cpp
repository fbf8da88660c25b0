#include "common/formats.h"

namespace kvpay::cli {
namespace {

// What follows the last dot of the file name, or "".
std::string_view extension(std::string_view path) {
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

char csv_delimiter_for(std::string_view path, std::optional<char> given) {
  if (given) return *given;
  return extension(path) == "tsv" ? '\t' : ',';
}

}  // namespace kvpay::cli
