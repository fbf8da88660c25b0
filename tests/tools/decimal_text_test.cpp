// Decimal texts into digit fields and back: exact or refused, never rounded.
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "common/messages.h"
#include "common/scaled_decimal.h"
#include "tool_fields.h"

namespace kvpay::cli::test {
namespace {

struct Case {
  const char* column;  // charges: 9 digits, 2 decimals; area_index: signed 6, 4
  const char* text;
  const char* digits;   // expected field bytes, or null when refused
  const char* problem;  // part of the reason when refused
};

TEST(PutDecimal, WritesExactValuesAndRefusesWhatDoesNotFit) {
  const Case cases[] = {
      {"charges", "20000.00", "002000000", nullptr},
      {"charges", "20000", "002000000", nullptr},
      {"charges", "0.5", "000000050", nullptr},
      {"charges", ".25", "000000025", nullptr},
      {"charges", "5.", "000000500", nullptr},
      {"charges", "0001.50", "000000150", nullptr},
      {"charges", "1.050", "000000105", nullptr},  // extra zeros change nothing
      {"charges", "9999999.99", "999999999", nullptr},
      {"charges", "0", "000000000", nullptr},
      {"charges", "1.055", nullptr, "more than 2 decimals"},
      {"charges", "10000000.00", nullptr, "too large (at most 7 digits"},
      {"charges", "-1.00", nullptr, "negative; the field is unsigned"},
      {"charges", "-0", nullptr, "negative"},
      {"charges", "1e5", nullptr, "not a decimal number"},
      {"charges", "+1", nullptr, "not a decimal number"},
      {"charges", ".", nullptr, "not a decimal number"},
      {"charges", "1.2.3", nullptr, "not a decimal number"},
      {"charges", " 1", nullptr, "not a decimal number"},
      {"charges", "12,50", nullptr, "not a decimal number"},
      {"age", "045", "045", nullptr},
      {"age", "1000", nullptr, "too large (at most 3 digits"},
      {"age", "4.5", nullptr, "must be a whole number"},
      {"age", "4.0", "004", nullptr},  // zeros after the point are whole
      {"area_index", "1.0234", "010234", nullptr},
      {"area_index", "-1.0234", "01023t", nullptr},  // 4 + 0x40
      {"area_index", "-0.0009", "00000y", nullptr},
      {"area_index", "-0.0000", "000000", nullptr},  // zero carries no sign
      {"area_index", "-100.0000", nullptr, "too large (at most 2 digits"},
      {"area_index", "1.00005", nullptr, "more than 4 decimals"},
  };
  for (const Case& c : cases) {
    const kvpay_field& f = input_field(c.column);
    std::string dest(static_cast<std::size_t>(f.width), ' ');
    const std::string problem = put_decimal(c.text, f, dest.data());
    if (c.digits) {
      EXPECT_EQ(problem, "") << c.column << " " << c.text;
      EXPECT_EQ(dest, c.digits) << c.column << " " << c.text;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos)
          << c.column << " " << c.text << ": " << problem;
      EXPECT_EQ(dest, std::string(static_cast<std::size_t>(f.width), ' '))
          << "a refused value writes nothing: " << c.text;
    }
  }
}

TEST(AppendDecimal, ShowsTheFieldAtItsScale) {
  const struct {
    const char* column;
    const char* digits;
    const char* shown;  // null: not digits
  } cases[] = {
      {"charges", "002000000", "20000.00"},
      {"charges", "000000005", "0.05"},
      {"charges", "000000000", "0.00"},
      {"age", "045", "45"},
      {"age", "000", "0"},
      {"area_index", "01023t", "-1.0234"},
      {"area_index", "010234", "1.0234"},
      {"charges", "0000 0000", nullptr},
      {"age", "04t", nullptr},  // the sign byte belongs to signed fields only
  };
  for (const auto& c : cases) {
    std::string out = "x";
    const bool ok = append_decimal(out, input_field(c.column), c.digits);
    if (c.shown) {
      EXPECT_TRUE(ok) << c.digits;
      EXPECT_EQ(out, std::string("x") + c.shown);
    } else {
      EXPECT_FALSE(ok) << c.digits;
      EXPECT_EQ(out, "x");
    }
  }
}

// Values of a digit field of the width: digits, leading zeros, sign bytes
// and a byte that is not a digit at each position.
std::vector<std::string> field_values(std::size_t width) {
  std::vector<std::string> values = {std::string(width, '0'), std::string(width, '9'),
                                     std::string(width, ' ')};
  for (std::size_t i = 0; i < width; ++i) {
    std::string v(width, '0');
    v[i] = '7';
    values.push_back(v);
    v.back() = 'p';  // a negative sign on the last digit
    values.push_back(v);
    v.back() = 'y';
    values.push_back(v);
    v[i] = '/';  // next to the digits: not one
    values.push_back(v);
    v[i] = ':';
    values.push_back(v);
    v[i] = static_cast<char>(0xf6);
    values.push_back(v);
    // i leading zeros before other digits, with a sign byte and without.
    std::string counted(i, '0');
    for (std::size_t j = i; j < width; ++j) counted += static_cast<char>('1' + j % 9);
    values.push_back(counted);
    counted.back() = static_cast<char>(counted.back() + kNegativeBit);
    values.push_back(counted);
    counted.back() = '{';  // one past the negative digits
    values.push_back(counted);
  }
  return values;
}

// What writer writes of v, as a string, or "(none)" when it writes nothing.
template <class Write>
std::string written_by(Write write, std::string_view v) {
  const std::string src = std::string(v) + std::string(DecimalWriter::kSlack, '5');
  char out[64 + DecimalWriter::kSlack] = {};
  const char* end = write(out, src.data());
  return end == nullptr ? "(none)" : std::string(static_cast<const char*>(out), end);
}

// DecimalWriter against write_decimal for field f: write() for every value,
// and write_digits() for those that are digits, on a plain() field.
void expect_writes_as_write_decimal(const kvpay_field& f) {
  const DecimalWriter writer(f);
  for (const std::string& v : field_values(static_cast<std::size_t>(f.width))) {
    const std::string want =
        written_by([&](char* dest, const char* src) { return write_decimal(dest, f, src); }, v);
    EXPECT_EQ(written_by([&](char* dest, const char* src) { return writer.write(dest, src); }, v),
              want)
        << f.column << " width " << f.width << " decimals " << f.decimals << " '" << v << "'";
    const bool digits = v.find_first_not_of("0123456789") == std::string::npos;
    if (!writer.plain() || !digits) continue;
    EXPECT_EQ(
        written_by([&](char* dest, const char* src) { return writer.write_digits(dest, src); }, v),
        want)
        << f.column << " width " << f.width << " decimals " << f.decimals << " '" << v << "'";
  }
}

TEST(DecimalWriter, WritesWhatWriteDecimalWrites) {
  // Every output field and input digit field.
  std::vector<const kvpay_field*> fields = layout().outputs;
  for (const kvpay_field* f : layout().inputs)
    if (is_digits(*f)) fields.push_back(f);
  for (const kvpay_field* f : fields)
    if (is_digits(*f)) expect_writes_as_write_decimal(*f);
}

TEST(DecimalWriter, WritesEveryShapeAsWriteDecimalDoes) {
  // Fields of 1 to 20 digits, 0 to all of them decimals, signed or not:
  // those copied as blocks, with and without digits before the point, and
  // those left to write_decimal.
  int plain = 0;
  for (int width = 1; width <= 20; ++width) {
    for (int decimals = 0; decimals <= width; ++decimals) {
      for (const int kind : {KVPAY_DIGITS, KVPAY_SIGNED_DIGITS}) {
        kvpay_field f{};
        f.record = "payment";
        f.name = f.column = "shape";
        f.record_id = KVPAY_PAYMENT_RECORD;
        f.width = width;
        f.decimals = decimals;
        f.entries = 1;
        f.kind = kind;
        f.direction = KVPAY_OUTPUT;
        expect_writes_as_write_decimal(f);
        const bool expect_plain =
            kind == KVPAY_DIGITS && width <= 16 && width - decimals >= 1 && width - decimals <= 9;
        EXPECT_EQ(DecimalWriter(f).plain(), expect_plain) << width << " " << decimals;
        plain += expect_plain ? 1 : 0;
      }
    }
  }
  EXPECT_GT(plain, 100);
}

TEST(Quoted, KeepsMessagesShortAndPrintable) {
  const struct {
    std::string_view value, shown;
  } cases[] = {
      {"abc", "'abc'"},
      {std::string_view("a\0b\n'", 5), "'a\\x00b\\x0a\\x27'"},
      {"\\t", "'\\t'"},         // a backslash and a t, as typed
      {"a\\b\\", "'a\\b\\'"},   // backslashes stand for themselves
      {"\\x09", "'\\x5cx09'"},  // but never read as an escape
      {"\t", "'\\x09'"},        // a tab
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82'"},
      {"\x7f", "'\\x7f'"},
      {"\xc2\x85", "'\\xc2\\x85'"},           // a C1 control
      {"\xe2\x80\xae", "'\\xe2\\x80\\xae'"},  // right-to-left override
      {"\xef\xbb\xbf", "'\\xef\\xbb\\xbf'"},  // byte order mark
      {"\xc3", "'\\xc3'"},                    // cut short
      {"\xc3(", "'\\xc3('"},
      {"\xc0\xaf", "'\\xc0\\xaf'"},                    // overlong
      {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},           // a surrogate
      {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},  // past U+10FFFF
      {"\xff\xfe", "'\\xff\\xfe'"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.value), c.shown) << c.shown;
  // What a message may hold as it is: exactly what quoted() leaves alone
  // (bar its own quote and escape rules, which are about the value's edges).
  for (const auto& c : cases) {
    const bool unchanged =
        c.shown.size() == c.value.size() + 2 && c.shown.substr(1, c.value.size()) == c.value;
    const bool quote_or_escape = c.value.find('\'') != std::string_view::npos ||
                                 c.value.find("\\x") != std::string_view::npos;
    if (!quote_or_escape) {
      EXPECT_EQ(shown_as_it_is(c.value), unchanged) << c.shown;
    }
  }
  // At most 40 bytes, a character shown whole or not at all.
  const struct {
    std::string value, shown;
  } long_cases[] = {
      {std::string(100, 'z'), std::string(40, 'z') + "..."},
      {std::string(39, 'z') + "\xc3\xa9", std::string(39, 'z') + "..."},
      {std::string(38, 'z') + "\xc3\xa9", std::string(38, 'z') + "\xc3\xa9"},
  };
  for (const auto& c : long_cases) {
    const std::string shown = quoted(std::string_view(c.value));
    EXPECT_EQ(shown.substr(1, shown.size() - 2), c.shown);
    EXPECT_EQ(shown.front(), '\'');
    EXPECT_EQ(shown.back(), '\'');
  }
}

// Amounts and largest differences in units of their last decimal.
TEST(ScaledText, PlacesThePointAndTheSign) {
  const struct {
    long long units;
    int scale;
    const char* text;
  } cases[] = {{1, 2, "0.01"},
               {12345, 2, "123.45"},
               {7, 0, "7"},
               {5, 5, "0.00005"},
               {0, 2, "0.00"},
               {100000, 5, "1.00000"},
               {-10234, 4, "-1.0234"},
               {-5, 0, "-5"},
               {-1, 3, "-0.001"},
               {std::numeric_limits<long long>::min(), 4, "-922337203685477.5808"},
               {std::numeric_limits<long long>::max(), 0, "9223372036854775807"}};
  for (const auto& c : cases) EXPECT_EQ(scaled_text(c.units, c.scale), c.text) << c.units;
  // Appended after what a text holds already, which stays as it was.
  for (const auto& c : cases) {
    std::string out = "x: ";
    append_scaled_text(out, c.units, c.scale);
    EXPECT_EQ(out, std::string("x: ") + c.text) << c.units;
  }
  // A sum too large for 64 bits gives the same text where both can hold it.
  for (const auto& c : cases) EXPECT_EQ(scaled_text(c.units, c.scale), c.text) << c.units;
}

TEST(WideScaledText, WritesSumsBeyondSixtyFourBits) {
  const __int128 ten_to_the_twenty = static_cast<__int128>(10000000000) * 10000000000;
  EXPECT_EQ(scaled_text(ten_to_the_twenty + 5, 2), "1000000000000000000.05");
  EXPECT_EQ(scaled_text(-ten_to_the_twenty, 0), "-100000000000000000000");
  const __int128 lowest = static_cast<__int128>(static_cast<unsigned __int128>(1) << 127);
  EXPECT_EQ(scaled_text(lowest, 0), "-170141183460469231731687303715884105728");
}

}  // namespace
}  // namespace kvpay::cli::test
