#include "common/host_records.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kvpay::cli {
namespace {

constexpr int kRecordCount = 5;

std::size_t record_size(int record) {
  constexpr std::size_t kSizes[kRecordCount] = {
      KVPAY_CLAIM_RECORD_SIZE, KVPAY_RESULT_RECORD_SIZE, KVPAY_PAYMENT_RECORD_SIZE,
      KVPAY_PROVIDER_RECORD_SIZE, KVPAY_WAGE_INDEX_RECORD_SIZE};
  return kSizes[record];
}

// Per record, the offsets of the last bytes of its signed digit fields.
const std::vector<std::size_t>& sign_bytes(int record) {
  static const auto kSignBytes = [] {
    std::array<std::vector<std::size_t>, kRecordCount> at;
    for (std::size_t i = 0; i < kvpay_field_count(); ++i) {
      const kvpay_field& f = *kvpay_field_at(i);
      if (f.kind == KVPAY_SIGNED_DIGITS)
        at[static_cast<std::size_t>(f.record_id)].push_back(
            static_cast<std::size_t>(f.offset + f.width - 1));
    }
    for (auto& offsets : at) std::sort(offsets.begin(), offsets.end());
    return at;
  }();
  return kSignBytes[static_cast<std::size_t>(record)];
}

bool zoned_digit(unsigned char b) {
  const unsigned zone = b & 0xF0u, digit = b & 0x0Fu;
  return digit <= 9 && (zone == 0xC0 || zone == 0xD0 || zone == 0xF0);
}

bool ascii_signed_digit(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'p' && b <= 'y');
}

// The last byte of a signed field, from encoding to ASCII.
ByteTable sign_to_ascii(Encoding encoding) {
  const ByteTable& page = to_ascii_table(encoding);
  ByteTable t{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    unsigned char to = page[b];
    if (zoned_digit(byte))
      to = static_cast<unsigned char>(((b & 0xF0u) == 0xD0 ? 'p' : '0') + (b & 0x0Fu));
    else if (ascii_signed_digit(to))
      to = static_cast<unsigned char>(to - 0x20);  // p-y, no digit here: P-Y
    t[b] = to;
  }
  return t;
}

// The last byte of a signed field, from ASCII to encoding.
ByteTable sign_from_ascii(Encoding encoding) {
  const ByteTable& page = from_ascii_table(encoding);
  ByteTable t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned char to = page[b];
    if (b >= '0' && b <= '9')
      to = static_cast<unsigned char>(0xC0 + (b - '0'));
    else if (b >= 'p' && b <= 'y')
      to = static_cast<unsigned char>(0xD0 + (b - 'p'));
    else if (zoned_digit(to))
      to = page['?'];  // no digit here, and none on the host either
    t[b] = to;
  }
  return t;
}

// Converts record at bytes by the table of its bytes and that of its sign
// bytes.
void convert(const ByteTable& table, const ByteTable& sign_table, int record, char* bytes) {
  const std::size_t size = record_size(record);
  auto* at = reinterpret_cast<unsigned char*>(bytes);
  // The sign bytes, in offset order, take the sign table.
  const std::vector<std::size_t>& sign_at = sign_bytes(record);
  std::size_t next_sign = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const bool sign = next_sign < sign_at.size() && sign_at[next_sign] == i;
    next_sign += sign ? 1 : 0;
    at[i] = (sign ? sign_table : table)[at[i]];
  }
}

template <std::size_t... I>
std::array<ByteTable, sizeof...(I)> per_encoding(ByteTable (*make)(Encoding),
                                                 std::index_sequence<I...>) {
  return {make(static_cast<Encoding>(I))...};
}

}  // namespace

void record_to_ascii(Encoding encoding, int record, char* bytes) {
  if (encoding == Encoding::ascii) return;
  static const auto kSigns = per_encoding(sign_to_ascii, std::make_index_sequence<4>());
  convert(to_ascii_table(encoding), kSigns[static_cast<std::size_t>(encoding)], record, bytes);
}

void record_from_ascii(Encoding encoding, int record, char* bytes) {
  if (encoding == Encoding::ascii) return;
  static const auto kSigns = per_encoding(sign_from_ascii, std::make_index_sequence<4>());
  convert(from_ascii_table(encoding), kSigns[static_cast<std::size_t>(encoding)], record, bytes);
}

void records_to_ascii(Encoding encoding, std::span<const int> records, char* bytes) {
  for (const int record : records) {
    record_to_ascii(encoding, record, bytes);
    bytes += record_size(record);
  }
}

void records_from_ascii(Encoding encoding, std::span<const int> records, char* bytes) {
  for (const int record : records) {
    record_from_ascii(encoding, record, bytes);
    bytes += record_size(record);
  }
}

}  // namespace kvpay::cli
