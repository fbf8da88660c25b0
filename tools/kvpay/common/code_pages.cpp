/*
 * Supplies the byte tables between an encoding and ASCII. page picks the table towards ASCII, and
 * from_ascii_table inverts those tables once, on its first call, and keeps the results.
 */
#include "common/code_pages.h"

namespace kvpay::cli {
namespace {

ByteTable identity() {
  ByteTable t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = static_cast<unsigned char>(b);
  return t;
}

// Swaps index and value: where table[0xC1] is 0x41, t[0x41] becomes 0xC1. This undoes table only
// if no two bytes share a value; otherwise the later byte wins and some entry stays 0.
ByteTable inverse(const ByteTable& table) {
  ByteTable t{};
  for (std::size_t b = 0; b < table.size(); ++b) t[table[b]] = static_cast<unsigned char>(b);
  return t;
}

const ByteTable& page(Encoding encoding) {
  static const ByteTable kAscii = identity();
  switch (encoding) {
    case Encoding::cp037:
      return code_page_tables::cp037;
    case Encoding::cp1047:
      return code_page_tables::cp1047;
    case Encoding::cp500:
      return code_page_tables::cp500;
    case Encoding::ascii:
      break;
  }
  return kAscii;
}

}  // namespace

std::optional<Encoding> encoding_from_name(std::string_view name) {
  if (name == "ascii") return Encoding::ascii;
  if (name == "cp037") return Encoding::cp037;
  if (name == "cp1047") return Encoding::cp1047;
  if (name == "cp500") return Encoding::cp500;
  return std::nullopt;
}

const ByteTable& to_ascii_table(Encoding encoding) { return page(encoding); }

const ByteTable& from_ascii_table(Encoding encoding) {
  // Indexed by the enum's value, so the order here must be that of Encoding.
  static const ByteTable kInverses[] = {
      inverse(page(Encoding::ascii)), inverse(page(Encoding::cp037)),
      inverse(page(Encoding::cp1047)), inverse(page(Encoding::cp500))};
  return kInverses[static_cast<std::size_t>(encoding)];
}

}  // namespace kvpay::cli
