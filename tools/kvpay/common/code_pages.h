// The encodings of records files: ASCII as the routine reads them, or one
// of the EBCDIC code pages a host keeps them in. Each code page is a table
// of 256 bytes, generated from glibc's iconv tables by
// scripts/code_page_tables (code_page_tables.cpp), so that anyone can check
// it against the code page; the way back is built from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kvpay::cli {

enum class Encoding : std::uint8_t { ascii, cp037, cp1047, cp500 };

// "ascii, cp037, cp1047 or cp500", for help and messages.
inline constexpr std::string_view kEncodingNames = "ascii, cp037, cp1047 or cp500";

std::optional<Encoding> encoding_from_name(std::string_view name);

using ByteTable = std::array<unsigned char, 256>;

namespace code_page_tables {
// Entry b: the ISO-8859-1 byte that EBCDIC byte b is.
extern const ByteTable cp037, cp1047, cp500;
}  // namespace code_page_tables

// Entry b: what byte b of the encoding is in ASCII (ISO-8859-1), and the
// other way. Both are the same byte for ascii.
const ByteTable& to_ascii_table(Encoding encoding);
const ByteTable& from_ascii_table(Encoding encoding);

}  // namespace kvpay::cli
