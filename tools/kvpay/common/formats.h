// The file formats the tool reads and writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvpay::cli {

enum class Format { csv, jsonl, records };

// The extensions format_from_path knows, for messages.
inline constexpr std::string_view kFormatExtensions = ".csv, .tsv, .jsonl, .ndjson, .dat";

std::optional<Format> format_from_name(std::string_view name);
// By extension: .csv or .tsv, .jsonl or .ndjson, .dat, each also with .gz or
// .zst after it.
std::optional<Format> format_from_path(std::string_view path);

// True when the format of the input at path must be given: it is not
// standard input ("-"), its name does not tell it, and it is not compressed
// by its name (.gz, .zst: then the decompressed content tells it).
bool format_needs_option(std::string_view path);

// The byte between the CSV fields of the file at path: given (--delimiter)
// when it is, else a tab for a .tsv file, else a comma.
char csv_delimiter_for(std::string_view path, std::optional<char> given);

}  // namespace kvpay::cli
