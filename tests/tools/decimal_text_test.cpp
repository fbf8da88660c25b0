// Decimal texts into digit fields and back: exact or refused, never rounded.
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "common/messages.h"
#include "tool_fields.h"

namespace kvpay::cli::test {
namespace {

// The decimal texts of tests/cases/decimal_text.csv are placed by
// scaled_decimal_test.cpp; here what only put_decimal is asked.
TEST(PutDecimal, LeavesBlanksToTheReaders) {
  // A reader trims the blanks around a value; put_decimal is given the
  // value itself, and a blank is no part of a decimal number.
  const kvpay_field& f = input_field("charges");
  for (const char* text : {" 1", "1 ", "1 .5"}) {
    std::string dest(static_cast<std::size_t>(f.width), ' ');
    EXPECT_EQ(put_decimal(text, f, dest.data()), quoted(text) + " is not a decimal number");
    EXPECT_EQ(dest, std::string(static_cast<std::size_t>(f.width), ' '));
  }
}

// Leading zeros go, but one digit stays before the point: 000000005 at 2 decimals is 0.05. In
// 01023t the last byte is 0x74; less 0x40 it is the digit 4, so the field is -10234 units, shown
// as -1.0234.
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
    // The x shows that text is added after what out held, and that a refusal leaves no partial
    // digits there.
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

}  // namespace
}  // namespace kvpay::cli::test
