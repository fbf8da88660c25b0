// What the C interface's functions share: its format numbers, and text
// handed to the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/formats.h"
#include "formats/kvpay_formats.h"

namespace kvpay::cli {

// The Format of a kvpay_formats_format, or none when out of range.
inline std::optional<Format> abi_format(int format) {
  switch (format) {
    case KVPAY_FORMATS_CSV:
      return Format::csv;
    case KVPAY_FORMATS_JSONL:
      return Format::jsonl;
    case KVPAY_FORMATS_RECORDS:
      return Format::records;
    default:
      return std::nullopt;
  }
}

// Copies text into memory the caller frees with kvpay_formats_free (NUL
// after it), sets *output and *output_size (when not null) and returns
// status, or -2 when memory runs out.
int hand_over(int status, const std::string& text, char** output, std::size_t* output_size);

}  // namespace kvpay::cli
