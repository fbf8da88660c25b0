// The CSV and JSON Lines rows of calls whose figures are checked for digits
// a row at a time (FigureBytes) and then written without checks: the same
// bytes as the writer of chosen columns writes with the default choice,
// which shows each field by DecimalWriter::write alone, for calls with
// digits everywhere, with a byte that is no digit in one figure, and for
// calls that did not calculate; with ids of every kind, and rows that could
// not be read.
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

namespace kvpay::cli {
std::unique_ptr<RowWriter> make_chosen_writer(Format format, const RowChoice& choice);
std::unique_ptr<RowWriter> make_plain_csv_writer();
std::unique_ptr<RowWriter> make_plain_jsonl_writer();
}  // namespace kvpay::cli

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

std::string rows_of(const RowWriter& w, const std::vector<CallRecords>& calls) {
  std::string out;
  w.begin(out);
  const std::vector<std::string> all_ids = ids();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    OutputRow row;
    row.id = i % 2 == 0 ? &all_ids[i / 2 % all_ids.size()] : nullptr;
    // Now and then a row that could not be read.
    row.call = i % 7 == 3 ? nullptr : &calls[i];
    row.error = row.call == nullptr ? "a \"bad\", row\n" : "";
    w.row(out, row);
  }
  return out;
}

TEST(OutputRows, CheckedFiguresWriteWhatEachFieldWrites) {
  const std::vector<CallRecords> all = calls();
  for (const Format format : {Format::csv, Format::jsonl}) {
    const std::string want = rows_of(*make_writer(format, RowChoice{}), all);
    const std::string got = rows_of(*make_writer(format), all);
    ASSERT_EQ(got.size(), want.size()) << static_cast<int>(format);
    // Row by row, to show the first that differs.
    std::size_t at = 0;
    while (at < want.size()) {
      const std::size_t end = want.find('\n', at) + 1;
      ASSERT_EQ(got.substr(at, end - at), want.substr(at, end - at)) << static_cast<int>(format);
      at = end;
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

// The choices of columns to try: every column, some in another order, one
// alone, kept columns before and among them.
std::vector<std::vector<OutputColumn>> column_choices() {
  using Kind = OutputColumn::Kind;
  const std::size_t last = output_fields().size() - 1;
  std::size_t text = 0;
  while (!output_fields()[text].text) ++text;
  std::vector<OutputColumn> reversed = default_columns();
  std::reverse(reversed.begin(), reversed.end());
  const std::vector<OutputColumn> mixed{{Kind::field, 3},    {Kind::id},          {Kind::error},
                                        {Kind::outcome},     {Kind::field, text}, {Kind::field, 0},
                                        {Kind::return_code}, {Kind::field, last}};
  return {default_columns(),
          reversed,
          mixed,
          {{Kind::id}},
          {{Kind::outcome}},
          {{Kind::error}},
          {{Kind::field, 0}},
          {{Kind::field, text}},
          with_kept(default_columns(), 3),
          with_kept({{Kind::return_code}, {Kind::field, 1}}, 3),
          with_kept({{Kind::id}}, 1),
          with_kept(mixed, 2)};
}

// Rows of every call with kept values of each kind, and ids that are blank.
std::string choice_rows_of(const RowWriter& w, const std::vector<CallRecords>& calls) {
  std::string out;
  w.begin(out);
  std::vector<std::string> all_ids = ids();
  for (const char* blank : {"", " ", "\t", " \t "}) all_ids.push_back(blank);
  const std::vector<std::vector<KeptValue>> kept{
      {{KeptValue::Kind::number, "4.5"}, {KeptValue::Kind::text, "a;b,\"c\""}, {}},
      {{KeptValue::Kind::text, " "},
       {KeptValue::Kind::text, ""},
       {KeptValue::Kind::number, "-1e3"}},
      {{KeptValue::Kind::text, "\t"}},
      {}};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    OutputRow row;
    row.id = i % 3 != 2 ? &all_ids[i % all_ids.size()] : nullptr;
    row.call = i % 7 == 3 ? nullptr : &calls[i];
    row.error = row.call == nullptr ? "a \"bad\"; row\n" : "";
    row.kept = i % 5 == 4 ? nullptr : &kept[i % kept.size()];
    w.row(out, row);
  }
  return out;
}

TEST(OutputRows, OneWriterWritesWhatTheWritersOfChosenColumnsWrote) {
  const std::vector<CallRecords> all = calls();
  for (const Format format : {Format::csv, Format::jsonl}) {
    const std::unique_ptr<RowWriter> plain =
        format == Format::csv ? make_plain_csv_writer() : make_plain_jsonl_writer();
    ASSERT_EQ(rows_of(*make_writer(format), all), rows_of(*plain, all));
    for (const std::vector<OutputColumn>& columns : column_choices()) {
      for (const char delimiter : {',', ';', '\t', ' ', '0', '.', '-', '|'}) {
        if (format == Format::jsonl && delimiter != ',') continue;
        RowChoice choice;
        choice.columns = columns;
        choice.kept_names = {"age", "codes", "charges"};
        choice.delimiter = delimiter;
        const std::string want = choice_rows_of(*make_chosen_writer(format, choice), all);
        const std::string got = choice_rows_of(*make_writer(format, choice), all);
        const std::string where = std::to_string(static_cast<int>(format)) + " " +
                                  std::to_string(columns.size()) + " columns, '" + delimiter + "'";
        ASSERT_EQ(got.size(), want.size()) << where;
        std::size_t at = 0;
        while (at < want.size()) {
          const std::size_t end = want.find('\n', at) + 1;
          ASSERT_EQ(got.substr(at, end - at), want.substr(at, end - at)) << where;
          at = end;
        }
      }
    }
  }
}
}  // namespace
}  // namespace kvpay::cli::test
