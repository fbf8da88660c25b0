// EBCDIC records: every byte of each code page against glibc's iconv, both
// ways, and the sign rule of the signed digit field's last byte.
#include "common/host_records.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "kvpay/kvpay.h"

namespace kvpay::cli {
namespace {

const struct {
  Encoding encoding;
  const char* iconv_name;
} kPages[] = {
    {Encoding::cp037, "IBM037"}, {Encoding::cp1047, "IBM1047"}, {Encoding::cp500, "IBM500"}};

// What iconv makes of one byte, from one encoding to the other.
unsigned char by_iconv(const char* to, const char* from, unsigned char byte) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  char in[1] = {static_cast<char>(byte)}, out[4] = {};
  char *in_at = in, *out_at = out;
  std::size_t in_left = 1, out_left = sizeof out;
  EXPECT_NE(iconv(cd, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1))
      << from << " byte " << int{byte};
  iconv_close(cd);
  EXPECT_EQ(out_left, sizeof out - 1) << from << " byte " << int{byte};
  return static_cast<unsigned char>(out[0]);
}

TEST(CodePages, EveryByteAsIconvConvertsItAndBack) {
  for (const auto& page : kPages) {
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const unsigned char ascii = to_ascii_table(page.encoding)[byte];
      EXPECT_EQ(ascii, by_iconv("ISO-8859-1", page.iconv_name, byte))
          << page.iconv_name << " " << b;
      EXPECT_EQ(from_ascii_table(page.encoding)[byte],
                by_iconv(page.iconv_name, "ISO-8859-1", byte))
          << page.iconv_name << " from " << b;
      EXPECT_EQ(from_ascii_table(page.encoding)[ascii], byte) << page.iconv_name << " " << b;
    }
  }
  for (unsigned b = 0; b < 256; ++b) {
    EXPECT_EQ(to_ascii_table(Encoding::ascii)[b], b);
    EXPECT_EQ(from_ascii_table(Encoding::ascii)[b], b);
  }
}

// A record of every byte value in turn converts byte by byte by the code
// page, and back to what it was, in every record but at its sign bytes.
TEST(CodePages, RecordsConvertByteByByte) {
  const int records[] = {KVPAY_CLAIM_RECORD, KVPAY_RESULT_RECORD, KVPAY_PAYMENT_RECORD,
                         KVPAY_PROVIDER_RECORD};  // no signed field in these
  for (const auto& page : kPages) {
    for (const int record : records) {
      std::string bytes(512, '\0');
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
      std::string ascii = bytes;
      record_to_ascii(page.encoding, record, ascii.data());
      const std::size_t size = record == KVPAY_CLAIM_RECORD     ? KVPAY_CLAIM_RECORD_SIZE
                               : record == KVPAY_RESULT_RECORD  ? KVPAY_RESULT_RECORD_SIZE
                               : record == KVPAY_PAYMENT_RECORD ? KVPAY_PAYMENT_RECORD_SIZE
                                                                : KVPAY_PROVIDER_RECORD_SIZE;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Past the record, nothing is touched.
        const unsigned char expected = i < size ? to_ascii_table(page.encoding)[byte] : byte;
        EXPECT_EQ(static_cast<unsigned char>(ascii[i]), expected)
            << page.iconv_name << " record " << record << " byte " << i;
      }
      std::string back = ascii;
      record_from_ascii(page.encoding, record, back.data());
      EXPECT_EQ(back, bytes) << page.iconv_name << " record " << record;
    }
  }
}

// The area index's last byte: zoned decimal in EBCDIC, the digit or the
// digit plus 0x40 in ASCII; a byte that is no digit in one is none in the
// other.
TEST(CodePages, TheSignedFieldTakesTheSignRule) {
  const kvpay_field* area = kvpay_field_find("wage_index", "area_index");
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(area->kind, KVPAY_SIGNED_DIGITS);
  const std::size_t sign_at = static_cast<std::size_t>(area->offset + area->width - 1);
  const struct {
    unsigned char ebcdic;
    char ascii;
    unsigned char back;  // from ascii to EBCDIC
  } cases[] = {
      {0xF0, '0', 0xC0},
      {0xF9, '9', 0xC9},
      {0xC0, '0', 0xC0},
      {0xC5, '5', 0xC5},
      {0xD0, 'p', 0xD0},
      {0xD3, 's', 0xD3},
      {0xD9, 'y', 0xD9},
      // p and y as letters (0x97, 0xA8 in these pages): no digit either side.
      {0x97, 'P', 0x6F},
      {0xA8, 'Y', 0xE8},
      {0x40, ' ', 0x40},
      {0xCA, '\xAD', 0xCA},
      {0xDA, '\xB9', 0xDA},
      {0xFA, '\xB3', 0xFA},
  };
  for (const auto& page : {Encoding::cp037, Encoding::cp500}) {
    for (const auto& c : cases) {
      std::string record(KVPAY_WAGE_INDEX_RECORD_SIZE, '\xF1');
      record[sign_at] = static_cast<char>(c.ebcdic);
      record_to_ascii(page, KVPAY_WAGE_INDEX_RECORD, record.data());
      EXPECT_EQ(record[sign_at], c.ascii) << "EBCDIC " << int{c.ebcdic};
      EXPECT_EQ(record.substr(0, sign_at), std::string(sign_at, '1'));
      record_from_ascii(page, KVPAY_WAGE_INDEX_RECORD, record.data());
      EXPECT_EQ(static_cast<unsigned char>(record[sign_at]), c.back) << "EBCDIC " << int{c.ebcdic};
    }
  }
}

}  // namespace
}  // namespace kvpay::cli
