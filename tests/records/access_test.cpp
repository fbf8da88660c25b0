// The numeric test of a field in its record, which reads some fields a word
// at a time (bytes before the field included), against the byte-by-byte
// test: every digit field of the layout, every byte value at every position
// of the field, with digits or other bytes around it.
#include "records/access.h"

#include <gtest/gtest.h>

#include <string>

namespace kvpay::detail {
namespace {

bool byte_by_byte(const char* record, const Field& f) {
  return f.kind == Kind::signed_digits ? is_signed_numeric(record + f.offset, f.width)
                                       : is_numeric(record + f.offset, f.width);
}

TEST(FieldAccess, NumericTestAgreesWithTheByteByByteTest) {
  for (const Field& f : kFields) {
    if (f.kind != Kind::digits && f.kind != Kind::signed_digits) continue;
    for (char around : {'5', 'x', '\0'}) {
      std::string record(static_cast<std::size_t>(kRecordSize[static_cast<int>(f.record)]), around);
      record.replace(f.offset, f.width, std::string(f.width, '7'));
      ASSERT_TRUE(kvpay::detail::is_numeric(record.data(), f)) << f.name;
      for (int at = 0; at < f.width; ++at) {
        for (int b = 0; b < 256; ++b) {
          std::string bytes = record;
          bytes[f.offset + at] = static_cast<char>(b);
          ASSERT_EQ(kvpay::detail::is_numeric(bytes.data(), f), byte_by_byte(bytes.data(), f))
              << f.name << " byte " << b << " at " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kvpay::detail
