// JSON Lines output rows, written in place: each is one JSON object that
// holds what the row holds, whatever its bytes, after what the output held.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <string_view>

#include "common/layout_view.h"
#include "common/return_codes.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli::test {
namespace {

// A call's records all blanks but for its return code.
CallRecords call_with_code(std::string_view code) {
  CallRecords call;
  call.result.fill(' ');
  call.payment.fill(' ');
  const kvpay_field& f = *layout().return_code;
  std::copy(code.begin(), code.end(), call.record(f.record_id) + f.offset);
  return call;
}

void put(CallRecords& call, const kvpay_field& f, char byte) {
  std::fill_n(call.record(f.record_id) + f.offset, f.width, byte);
}

// The row appended to "before\n", read back as JSON.
simdjson::dom::object written(const OutputRow& row, simdjson::dom::parser& parser,
                              std::string& out) {
  out = "before\n";
  make_writer(Format::jsonl)->row(out, row);
  EXPECT_EQ(out.substr(0, 7), "before\n");
  const std::string_view line = std::string_view(out).substr(7);
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  simdjson::dom::object object;
  EXPECT_EQ(parser.parse(line.data(), line.size()).get(object), simdjson::SUCCESS) << line;
  return object;
}

std::string_view string_at(simdjson::dom::object& object, std::string_view key) {
  std::string_view s;
  EXPECT_EQ(object[key].get(s), simdjson::SUCCESS) << key;
  return s;
}

TEST(JsonlWriter, WritesAnyBytesOfAFieldAsTheirString) {
  // A call that did not calculate reports the fields it wrote: here each
  // digit field holds bytes that are no decimal (a quote, a control byte),
  // which are written as a JSON string of those bytes.
  CallRecords call = call_with_code("9Z");
  std::size_t digit_fields = 0;
  for (const OutputField& f : output_fields()) {
    if (f.text) continue;
    put(call, *f.field, ++digit_fields % 2 == 0 ? '"' : '\x01');
  }
  const std::string id = "a";
  OutputRow row;
  row.id = &id;
  row.call = &call;
  simdjson::dom::parser parser;
  std::string out;
  simdjson::dom::object object = written(row, parser, out);
  EXPECT_EQ(string_at(object, "id"), id);
  EXPECT_EQ(string_at(object, "return_code"), "9Z");
  EXPECT_EQ(string_at(object, "outcome"), outcome_of("9Z"));
  std::size_t fields = 0;
  for (const OutputField& f : output_fields()) {
    if (f.text) continue;
    ++fields;
    EXPECT_EQ(string_at(object, f.field->column), f.bytes_in(PaddedCall(call))) << f.field->column;
  }
  EXPECT_EQ(fields, digit_fields);
  EXPECT_EQ(object.size(), 3 + digit_fields);  // no blank field is reported
}

TEST(JsonlWriter, WritesEveryFieldOfACalculatedCall) {
  CallRecords call = call_with_code("00");
  for (const OutputField& f : output_fields()) put(call, *f.field, f.text ? 'A' : '9');
  OutputRow row;
  row.call = &call;
  simdjson::dom::parser parser;
  std::string out;
  simdjson::dom::object object = written(row, parser, out);
  EXPECT_TRUE(object["id"].is_null());
  EXPECT_EQ(object.size(), 3 + output_fields().size());
  for (const OutputField& f : output_fields())
    EXPECT_EQ(object[f.field->column].is_string(), f.text) << f.field->column;
}

TEST(JsonlWriter, WritesARowErrorWithItsMessage) {
  const std::string id = "r\"1" + std::string(300, '\\');  // each byte written as two
  const std::string error = "charges: '\x7f\"' is not a decimal number\t" + std::string(500, 'x');
  OutputRow row;
  row.id = &id;
  row.error = error;
  simdjson::dom::parser parser;
  std::string out;
  simdjson::dom::object object = written(row, parser, out);
  EXPECT_EQ(string_at(object, "id"), id);
  EXPECT_EQ(string_at(object, "error"), error);
  EXPECT_EQ(object.size(), 2u);
}

}  // namespace
}  // namespace kvpay::cli::test
