// The CSV and JSON Lines rows of calls whose figures are checked for digits
// a row at a time (FigureBytes) and then written without checks: each
// figure as it is written checked, by DecimalWriter::write alone, for calls
// with digits everywhere, with a byte that is no digit in one figure, and
// for calls that did not calculate; with ids of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/column_choice.h"
#include "common/layout_view.h"
#include "common/pricing.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli::test {
namespace {

void put_code(CallRecords& call, std::string_view code) {
  const kvpay_field& f = *layout().return_code;
  std::copy(code.begin(), code.end(), call.record(f.record_id) + f.offset);
}

char& byte_of(CallRecords& call, const OutputField& f, std::size_t i) {
  return call.record(f.field->record_id)[f.field->offset + static_cast<int>(i)];
}

// A calculated call whose figures hold digits: the digit at each byte of
// field k is digit(k, i).
template <class Digit>
CallRecords calculated_call(Digit digit) {
  CallRecords call;
  call.result.fill(' ');
  call.payment.fill(' ');
  put_code(call, "00");
  const std::vector<OutputField>& fields = output_fields();
  for (std::size_t k = 0; k < fields.size(); ++k)
    for (std::size_t i = 0; i < static_cast<std::size_t>(fields[k].field->width); ++i)
      byte_of(call, fields[k], i) = fields[k].text ? static_cast<char>('A' + i) : digit(k, i);
  return call;
}

// Calls of every kind the checked writing could get wrong.
std::vector<CallRecords> calls() {
  std::vector<CallRecords> out;
  // All zeros, all nines, and each count of leading zeros in each figure.
  out.push_back(calculated_call([](std::size_t, std::size_t) { return '0'; }));
  out.push_back(calculated_call([](std::size_t, std::size_t) { return '9'; }));
  for (std::size_t zeros = 0; zeros <= 16; ++zeros)
    out.push_back(calculated_call([zeros](std::size_t k, std::size_t i) {
      return i < zeros ? '0' : static_cast<char>('1' + (k + i) % 9);
    }));
  // A byte that is no digit, at each byte of each figure in turn (the row
  // falls back to checking each field), and between figures.
  const std::vector<OutputField>& fields = output_fields();
  const CallRecords digits = calculated_call(
      [](std::size_t k, std::size_t i) { return static_cast<char>('0' + (k * 7 + i) % 10); });
  for (const OutputField& f : fields) {
    if (f.text) continue;
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.field->width); ++i) {
      for (const char odd : {' ', '/', ':', 'p', '\xfa', '\xff', '"', ',', '\n', '\\', '\x01'}) {
        CallRecords call = digits;
        byte_of(call, f, i) = odd;
        out.push_back(call);
      }
    }
  }
  // Text fields that need quotes and, next to the figures, bytes that are
  // not checked.
  CallRecords quoted = digits;
  for (const OutputField& f : fields)
    if (f.text) byte_of(quoted, f, 0) = ',';
  out.push_back(quoted);
  // Each byte of each text field in turn one that CSV quotes or JSON
  // escapes, or one that neither does.
  for (const OutputField& f : fields) {
    if (!f.text) continue;
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.field->width); ++i) {
      for (const char odd :
           {',', '"', '\r', '\n', '\\', '\t', '\x01', '\x1f', '\x7f', '\x80', '\xff', ' ', '~'}) {
        CallRecords call = digits;
        byte_of(call, f, i) = odd;
        out.push_back(call);
      }
    }
  }
  // Calls that did not calculate report the fields they wrote; two-digit
  // codes outside the table, and codes that are not two digits.
  for (const char* code : {"02", "53", "47", "9X", "  "}) {
    CallRecords call = digits;
    put_code(call, code);
    out.push_back(call);
    CallRecords some = call;
    for (std::size_t k = 0; k < fields.size(); k += 2)
      for (std::size_t i = 0; i < static_cast<std::size_t>(fields[k].field->width); ++i)
        byte_of(some, fields[k], i) = ' ';
    out.push_back(some);
  }
  return out;
}

// Ids of each length up to beyond one block, and with a byte that CSV
// quotes or JSON escapes at the start, in the middle and at the end.
std::vector<std::string> ids() {
  std::vector<std::string> out;
  for (std::size_t n = 0; n <= 18; ++n) out.push_back(std::string(n, 'r'));
  for (const std::size_t n : {1, 2, 8, 15, 16, 17})
    for (const std::size_t at : {std::size_t{0}, n / 2, n - 1})
      for (const char odd : {',', '"', '\r', '\n', '\\', '\x01', '\x7f', '\xc3'}) {
        std::string id(n, '7');
        id[at] = odd;
        out.push_back(id);
      }
  return out;
}

// The row of one call by a writer of these columns.
std::string row_of(Format format, std::vector<OutputColumn> columns, const std::string* id,
                   const CallRecords& call) {
  RowChoice choice;
  choice.columns = std::move(columns);
  std::string out;
  OutputRow row;
  row.id = id;
  row.call = &call;
  make_writer(format, choice)->row(out, row);
  return out;
}

// What the row of every column holds as the rows of each field alone hold
// it: the row of id and the code columns, then each field as a row of id
// (none) and that field alone shows it. A call whose figures are not all
// digits is written field by field checked, while a row of one figure that
// holds digits is written unchecked, so each way of writing a figure meets
// the other.
std::string joined_row(Format format, const std::string* id, const CallRecords& call) {
  using Kind = OutputColumn::Kind;
  const bool csv = format == Format::csv;
  const std::string end = csv ? "\n" : "}\n";
  const std::string null_id = csv ? "" : "{\"id\":null";
  std::string out =
      row_of(format, {{Kind::id}, {Kind::return_code}, {Kind::outcome}, {Kind::error}}, id, call);
  out.resize(out.size() - end.size());
  for (std::size_t k = 0; k < output_fields().size(); ++k) {
    const std::string alone = row_of(format, {{Kind::id}, {Kind::field, k}}, nullptr, call);
    out += alone.substr(null_id.size(), alone.size() - null_id.size() - end.size());
  }
  return out + end;
}

TEST(OutputRows, EachFigureIsWrittenAsItsRowAloneWritesIt) {
  const std::vector<CallRecords> all = calls();
  const std::vector<std::string> all_ids = ids();
  for (const Format format : {Format::csv, Format::jsonl}) {
    const std::unique_ptr<RowWriter> writer = make_writer(format);
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string* id = i % 2 == 0 ? &all_ids[i / 2 % all_ids.size()] : nullptr;
      std::string row;
      OutputRow r;
      r.id = id;
      r.call = &all[i];
      writer->row(row, r);
      ASSERT_EQ(row, joined_row(format, id, all[i])) << static_cast<int>(format) << " call " << i;
    }
  }
}

TEST(OutputRows, AFieldIsWrittenWhenAnyOfItsBytesIsNotBlank) {
  const std::vector<OutputField>& fields = output_fields();
  CallRecords blank;
  blank.result.fill(' ');
  blank.payment.fill(' ');
  for (const OutputField& f : fields) EXPECT_FALSE(f.written_in(PaddedCall(blank)));
  for (std::size_t k = 0; k < fields.size(); ++k) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(fields[k].field->width); ++i) {
      for (const char c : {'0', '\0', '\t', '\xa0'}) {
        CallRecords call = blank;
        byte_of(call, fields[k], i) = c;
        const PaddedCall padded(call);
        for (std::size_t j = 0; j < fields.size(); ++j)
          EXPECT_EQ(fields[j].written_in(padded), j == k) << k << " " << i << " " << j;
      }
    }
  }
}

TEST(FigureBytes, FindsEveryByteThatIsNoDigitInAFigure) {
  const std::vector<OutputField>& fields = output_fields();
  const FigureBytes figures(fields);
  for (const CallRecords& call : calls()) {
    const PaddedCall padded(call);
    // Each figure the row checks, checked alone.
    bool all = true;
    for (const OutputField& f : fields) {
      char out[64 + DecimalWriter::kSlack];
      if (f.checked_by_row) all = all && f.decimal.write(out, padded.bytes + f.at) != nullptr;
    }
    EXPECT_EQ(figures.all_digits(padded), all);
    EXPECT_EQ(figures.all_digits_by_words(padded), all);
  }
  // Bytes outside the figures checked change nothing.
  CallRecords call = calls().front();
  PaddedCall padded(call);
  for (std::size_t i = 0; i < PaddedCall::kBytes; ++i) {
    bool in_figure = false;
    for (const OutputField& f : fields)
      in_figure = in_figure || (f.checked_by_row && i >= f.at &&
                                i < f.at + static_cast<std::size_t>(f.field->width));
    if (in_figure) continue;
    padded.bytes[i] = '\xff';
  }
  EXPECT_TRUE(figures.all_digits(padded));
  EXPECT_TRUE(figures.all_digits_by_words(padded));
}

}  // namespace
}  // namespace kvpay::cli::test
