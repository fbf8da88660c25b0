// The file formats the tool reads and writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvpay::cli {

enum class Format { csv, jsonl, records };

std::optional<Format> format_from_name(std::string_view name);
// By extension: .csv, .jsonl or .ndjson, .dat.
std::optional<Format> format_from_path(std::string_view path);

}  // namespace kvpay::cli
