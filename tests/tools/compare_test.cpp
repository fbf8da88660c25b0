// kvpay compare, piece by piece: the other implementation's rows read back
// into records, one pair of rows compared field by field, and the tallies of
// the parts of a run added in order.
#include <gtest/gtest.h>

#include <functional>

#include "common/decimal_text.h"
#include "compare/compare_results.h"
#include "compare/compare_rows.h"
#include "compare/compare_settings.h"
#include "input/claim_reader.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli {
namespace {

// Two claims of examples/claims.csv: a plain stay, and one the edits reject
// ("58": blend indicator 5).
constexpr std::string_view kClaimHeader =
    "id,claim_date,status_code,age,group_code,day_count,outlier_indicator,first_day_code,"
    "treatment_count,charges,codes,second_codes,provider_effective_date,region_code,"
    "exclusion_indicator,first_day_indicator,blend_indicator,facility_rate,region_factor,"
    "facility_ratio,cost_ratio,site_code,wage_index_effective_date,area_index";
// This claim prices with return code "00" and a stay_payment of 000201736, that is 2017.36. The
// tests below spell out these figures and ones near them, so a change to this row changes what
// they must expect.
constexpr std::string_view kPlainClaim =
    "neutral-3d,20240315,30,40,100,3,N,,0,0.00,,,20240101,,N,N,4,0.00,,0,0.500,001,20240101,1.0000";
// Differs from the plain claim in two values, the id and the blend indicator, which is 5 here and
// 4 there.
constexpr std::string_view kRejectedClaim =
    "reject-58,20240315,30,40,100,3,N,,0,0.00,,,20240101,,N,N,5,0.00,,0,0.500,001,20240101,1.0000";

// Columns without a field behind them are passed over, so asking for one throws just as a
// misspelled name does. The reference is to the layout's own field, not to a copy.
const kvpay_field& output(std::string_view column) {
  for (const ComparedColumn& c : compared_columns())
    if (c.field != nullptr && c.name == column) return *c.field;
  throw std::runtime_error("no output column " + std::string(column));
}

// The position found here also indexes CompareReport::columns and is what a FieldDifference
// carries as its column. Unlike output(), it accepts a column with no field, which the "id" case
// below needs.
std::size_t column_index(std::string_view column) {
  const auto& columns = compared_columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == column) return i;
  throw std::runtime_error("no compared column " + std::string(column));
}

// Overwrites one output field in place, with bytes as they stand in the record: no decimal point,
// and leading zeros written out, as in "000201737" for 2017.37.
void set(CallRecords& call, std::string_view column, std::string_view bytes) {
  const kvpay_field& f = output(column);
  // The width must match exactly, as a shorter value would leave old bytes behind and a longer one
  // would run into the next field. ASSERT_EQ leaves this helper alone, so after a failure the
  // calling test goes on with the field unchanged.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(f.width)) << column;
  std::copy(bytes.begin(), bytes.end(), call.record(f.record_id) + f.offset);
}

// Takes the full width of the field, padding included, so two results that merely print alike
// still compare as different.
std::string bytes_of(const CallRecords& call, std::string_view column) {
  const kvpay_field& f = output(column);
  return std::string(field_bytes(call, f), static_cast<std::size_t>(f.width));
}

RawRow whole(std::string_view text, std::uint64_t line = 2) {
  RawRow raw;
  raw.length = text.size();
  raw.line = line;
  return raw;
}

// The header has to be read first, since it tells the reader which column each value of the line
// belongs to. EXPECT is used because the ASSERT macros need a function that returns void.
ClaimRow claim_row(std::string_view line) {
  InputFile file;
  EXPECT_EQ(file.columns.read_header(kClaimHeader), "");
  ClaimReader reader;
  ClaimRow row;
  EXPECT_TRUE(reader.read(file, line, whole(line), row)) << row.error;
  return row;
}

// The file a result row comes from; for CSV, with price's header.
InputFile result_file(Format format) {
  InputFile file;
  file.name = "other";
  file.format = format;
  file.columns = CsvColumns(result_columns());
  // For CSV the header comes from the real writer, so the columns read are those price writes, in
  // its order. The other formats are read here without a header.
  if (format == Format::csv) {
    std::string header;
    make_writer(Format::csv)->begin(header);
    header.pop_back();  // the line feed
    EXPECT_EQ(file.columns.read_header(header), "");
  }
  return file;
}

// The text is taken by value so that a closing line feed can be cut off. That must happen before
// whole() measures it, or the row would be one byte too long.
bool read_result(const InputFile& file, std::string text, ResultRow& row) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  ResultReader reader;
  return reader.read(file, text, whole(text), row);
}

// What price writes for call in format, read back as the other's row.
ResultRow round_trip(const CallRecords& call, Format format, const std::string& id) {
  // OutputRow holds pointers to the id and the call, so both must outlive the call to row(). The
  // default writer settings are used, as in result_file, so header and row agree.
  OutputRow out;
  out.id = &id;
  out.call = &call;
  std::string text;
  make_writer(format)->row(text, out);
  ResultRow row;
  EXPECT_TRUE(read_result(result_file(format), text, row)) << row.error;
  return row;
}

TEST(ResultReader, ReadsBackWhatPriceWritesInEachFormat) {
  for (std::string_view line : {kPlainClaim, kRejectedClaim}) {
    const ClaimRow claim = claim_row(line);
    const CallRecords mine = price_claim(claim.records);
    for (Format format : {Format::csv, Format::jsonl, Format::records}) {
      const ResultRow other = round_trip(mine, format, claim.id);
      CompareReport report;
      compare_row(1, claim, mine, other, CompareSettings(), 10, report);
      EXPECT_EQ(report.identical, 1u) << line << " " << static_cast<int>(format);
      // An identical verdict is not enough by itself: for a rejected claim compare_row passes over
      // payment fields, as a case further down shows. Here each output field is checked byte by
      // byte as well.
      for (const ComparedColumn& c : compared_columns()) {
        if (c.field != nullptr) {
          EXPECT_EQ(bytes_of(other.call, c.name), bytes_of(mine, c.name)) << c.name;
        }
      }
      // A records line is 251 bytes of result and payment with no room for an id, so has_id must
      // come back false for that format.
      EXPECT_EQ(other.has_id, format != Format::records);
      if (other.has_id) {
        EXPECT_EQ(other.id, claim.id);
      }
    }
  }
}

TEST(ResultReader, RowsThatHoldNoResultAreRefusedWithTheReason) {
  const CallRecords mine = price_claim(claim_row(kPlainClaim).records);
  std::string csv;
  OutputRow out;
  out.call = &mine;
  make_writer(Format::csv)->row(csv, out);
  const std::size_t columns = result_columns().size() + 1;  // and the id
  // Changes the first place where the text occurs. The commas in the search text make it match a
  // whole field, and the text must be present, because replace throws when find returns npos.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string s = csv;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const struct {
    Format format;
    std::string text;
    std::string problem;
  } cases[] = {
      {Format::records, std::string(kResultLineSize - 1, '0'),
       "a records line of results holds 251 bytes (62 result, 189 payment); this one 250"},
      {Format::csv, ",,,no such claim" + std::string(layout().outputs.size(), ','),
       "no result, only the error 'no such claim'"},
      {Format::csv, replaced(",2017.36,", ",2017.365,"),
       "total_payment: '2017.365' has more than 2 decimals"},
      {Format::csv, replaced(",C07.6,", ",C07.61,"),
       "calc_version: 'C07.61' is longer than 5 characters"},
      {Format::csv, replaced(",C07.6,", ",C07.6,,"),
       std::to_string(columns + 1) + " fields; the header has " + std::to_string(columns)},
      {Format::jsonl, R"({"return_code":"00","stay_payment":"12x"})",
       "stay_payment: '12x' is not a decimal number"},
      {Format::jsonl, R"({"return_code":"00","day_count":3})", "unknown key: 'day_count'"},
      {Format::jsonl, R"({"return_code":"00")", "invalid JSON"},
  };
  for (const auto& c : cases) {
    ResultRow row;
    EXPECT_FALSE(read_result(result_file(c.format), c.text, row)) << c.text;
    // Compares just the start of the message, so that a case can give the part that matters, such
    // as "invalid JSON", and leave out any detail after it.
    EXPECT_EQ(row.error.substr(0, c.problem.size()), c.problem) << c.text;
  }
}

TEST(ResultReader, AHeaderWithColumnsThatAreNoOutputIsRefused) {
  CsvColumns columns(result_columns());
  // One payment column is enough here: a header may leave outputs out. What is refused next is a
  // name that belongs to a claim's input, with its position counted from 1.
  EXPECT_EQ(columns.read_header("id,return_code,outcome,error,stay_payment"), "");
  EXPECT_EQ(columns.read_header("id,return_code,day_count"),
            "header: unknown column 'day_count' (column 3)");
}

// The pair compared: this routine's result for the plain claim, and the
// other's as price would write it, then altered.
struct PairCase {
  const char* name;
  std::function<void(CallRecords& mine, ResultRow& other)> alter;
  // Exactly one of the three tallies must count the pair. A known difference is kept apart from
  // the differing rows, in known_shown with its reason.
  enum { identical, differing, known } outcome;
  // Each entry gives the other's bytes first and this routine's second. The leading 0 is a
  // placeholder; the real column is found from the name at the same index in columns.
  std::vector<FieldDifference> fields;  // with column names resolved below
  std::vector<const char*> columns;     // the differing columns, in order
};

TEST(CompareRow, ComparesWhatTheRoutineWroteAndClassifiesKnownDifferences) {
  const ClaimRow claim = claim_row(kPlainClaim);
  const CallRecords priced = price_claim(claim.records);
  const CallRecords rejected = price_claim(claim_row(kRejectedClaim).records);
  ASSERT_EQ(priced.return_code(), "00");
  ASSERT_EQ(rejected.return_code(), "58");
  const std::string leftovers(9, '7');  // what a host may leave in a rejected call's fields

  // Read together, the cases give the rule for a known difference: this routine returns "59" or
  // "61", the other priced the claim, and the ids agree. Payment fields count only when both sides
  // priced it. The lambdas capture rejected and leftovers by reference, so those must outlive the
  // table.
  const PairCase cases[] = {
      {"the same result", [](CallRecords&, ResultRow&) {}, PairCase::identical, {}, {}},
      {"a cent more",
       [](CallRecords&, ResultRow& o) { set(o.call, "stay_payment", "000201737"); },
       PairCase::differing,
       {{0, "000201737", "000201736"}},
       {"stay_payment"}},
      {"an outlier code for the same figures",
       [](CallRecords&, ResultRow& o) { set(o.call, "return_code", "02"); },
       PairCase::differing,
       {{0, "02", "00"}},
       {"return_code"}},
      {"the other rejected the claim; what its host left is not compared",
       [&](CallRecords&, ResultRow& o) {
         set(o.call, "return_code", "54");
         set(o.call, "stay_payment", leftovers);
       },
       PairCase::differing,
       {{0, "54", "00"}},
       {"return_code"}},
      {"this routine rejected the claim, the other priced it",
       [&](CallRecords& m, ResultRow&) { m = rejected; },
       PairCase::differing,
       {{0, "00", "58"}},
       {"return_code"}},
      {"both rejected, another version",
       [&](CallRecords& m, ResultRow& o) {
         // Both sides start from the same "58" result, so the version and the leftover payment are
         // all that differ. The version is reported even for rejected claims, while the payment is
         // not.
         m = rejected;
         o.call = rejected;
         set(o.call, "calc_version", "C07.5");
         set(o.call, "stay_payment", leftovers);
       },
       PairCase::differing,
       {{0, "C07.5", "C07.6"}},
       {"calc_version"}},
      {"this routine \"59\", the other \"00\"",
       [&](CallRecords& m, ResultRow&) {
         m = rejected;
         set(m, "return_code", KVPAY_RC_UNREADABLE_NUMBER);
       },
       PairCase::known,
       {},
       {}},
      {"this routine \"61\", the other \"02\"",
       [&](CallRecords& m, ResultRow& o) {
         // The other's "02" is still a priced claim, so the pair is known just as it would be
         // against "00".
         m = rejected;
         set(m, "return_code", KVPAY_RC_AMOUNT_TOO_LARGE);
         set(o.call, "return_code", "02");
       },
       PairCase::known,
       {},
       {}},
      {"this routine \"59\", the other rejected it too",
       [&](CallRecords& m, ResultRow& o) {
         // Here the other side gave a rejection of its own, "58" against "59", so the pair counts
         // as an ordinary difference in return_code.
         m = rejected;
         set(m, "return_code", KVPAY_RC_UNREADABLE_NUMBER);
         o.call = rejected;
       },
       PairCase::differing,
       {{0, "58", "59"}},
       {"return_code"}},
      {"rows out of step: another id",
       [&](CallRecords& m, ResultRow& o) {
         // The codes are the same "59" against "00" that is known above, but the ids disagree.
         // Rows of two different claims must not be excused as known, so both id and code are
         // reported, the id first.
         m = rejected;
         set(m, "return_code", KVPAY_RC_UNREADABLE_NUMBER);
         o.id = "neutral-1d";
       },
       PairCase::differing,
       {{0, "neutral-1d", "neutral-3d"}, {0, "00", "59"}},
       {"id", "return_code"}},
  };
  for (const PairCase& c : cases) {
    CallRecords mine = priced;
    // CSV is used because it carries the id, which the last case alters. Each case starts from
    // fresh copies, so no alteration reaches the next one.
    ResultRow other = round_trip(priced, Format::csv, claim.id);
    c.alter(mine, other);
    CompareReport report;
    compare_row(7, claim, mine, other, CompareSettings(), 10, report);
    EXPECT_EQ(report.compared, 1u) << c.name;
    EXPECT_EQ(report.identical, c.outcome == PairCase::identical ? 1u : 0u) << c.name;
    EXPECT_EQ(report.differing, c.outcome == PairCase::differing ? 1u : 0u) << c.name;
    EXPECT_EQ(report.known, c.outcome == PairCase::known ? 1u : 0u) << c.name;
    if (c.outcome == PairCase::known) {
      ASSERT_EQ(report.known_shown.size(), 1u) << c.name;
      EXPECT_EQ(report.known_shown[0].place.row, 7u);
      EXPECT_EQ(report.known_shown[0].place.id, "neutral-3d");
      // The reason is an index into known_reasons(), and the entry it picks must be for the code
      // this routine returned.
      EXPECT_EQ(known_reasons()[report.known_shown[0].reason].code, mine.return_code());
    }
    if (c.outcome != PairCase::differing) continue;
    ASSERT_EQ(report.shown.size(), 1u) << c.name;
    const DifferingRow& row = report.shown[0];
    EXPECT_EQ(row.place.row, 7u);
    EXPECT_EQ(row.place.claims_line, 2u);
    // The count must agree before the loop, which indexes row.fields by the positions in
    // c.columns.
    ASSERT_EQ(row.fields.size(), c.columns.size()) << c.name;
    for (std::size_t k = 0; k < c.columns.size(); ++k) {
      const std::size_t column = column_index(c.columns[k]);
      EXPECT_EQ(row.fields[k].column, column) << c.name;
      EXPECT_EQ(row.fields[k].other, c.fields[k].other) << c.name;
      EXPECT_EQ(row.fields[k].mine, c.fields[k].mine) << c.name;
      EXPECT_EQ(report.columns[column].rows, 1u) << c.name;
    }
  }
}

TEST(CompareRow, MeasuresTheLargestDifferenceOfNumbersOnly) {
  const ClaimRow claim = claim_row(kPlainClaim);
  const CallRecords mine = price_claim(claim.records);
  CompareReport report;
  // Against 000201736 these differ by 1, by 400, by something that is no number, and not at all.
  // Three rows therefore differ, but just the first two can be measured, and the largest
  // difference is 400.
  for (std::string_view stay : {"000201737", "000201336", "12x456789", "000201736"}) {
    ResultRow other = round_trip(mine, Format::records, "");
    set(other.call, "stay_payment", stay);
    compare_row(1, claim, mine, other, CompareSettings(), 10, report);
  }
  const ColumnTally& t = report.columns[column_index("stay_payment")];
  EXPECT_EQ(t.rows, 3u);
  EXPECT_TRUE(t.measured);
  EXPECT_EQ(t.largest, 400);  // 2013.36 against 2017.36, in cents
  EXPECT_EQ(report.identical, 1u);
  EXPECT_EQ(shown_value(compared_columns()[column_index("stay_payment")], "12x456789").text,
            "12x456789");
  EXPECT_FALSE(shown_value(compared_columns()[column_index("stay_payment")], "12x456789").number);
  EXPECT_EQ(shown_value(compared_columns()[column_index("stay_payment")], "000201737").text,
            "2017.37");
  // The literal is split because a hex escape takes in every hex digit that follows: "\x010" would
  // be one byte, not the byte 1 and the character 0.
  EXPECT_EQ(shown_value(compared_columns()[column_index("return_code")],
                        "\x01"
                        "0")
                .text,
            "'\\x010'");
}

TEST(CompareReport, PartsAddUpInOrderAndKeepOnlyTheFirstRows) {
  const ClaimRow claim = claim_row(kPlainClaim);
  const CallRecords mine = price_claim(claim.records);
  // Builds the report of one stretch of rows, numbered on from first, with room for two shown
  // rows.
  auto part = [&](std::uint64_t first, std::initializer_list<const char*> stays) {
    CompareReport r;
    std::uint64_t row = first;
    for (const char* stay : stays) {
      ResultRow other = round_trip(mine, Format::records, "");
      set(other.call, "stay_payment", stay);
      compare_row(row++, claim, mine, other, CompareSettings(), 2, r);
    }
    return r;
  };
  CompareReport total;
  total.add(part(1, {"000201737", "000201736"}), 2);
  // The first part has one differing row, row 1, so one place is left in the total. Row 3 takes
  // it, and rows 4 and 5 are still counted though not shown. The largest difference, 10, comes
  // from row 3: 201746 less 201736.
  total.add(part(3, {"000201746", "000201738", "000201739"}), 2);
  EXPECT_EQ(total.compared, 5u);
  EXPECT_EQ(total.differing, 4u);
  EXPECT_EQ(total.identical, 1u);
  ASSERT_EQ(total.shown.size(), 2u);
  EXPECT_EQ(total.shown[0].place.row, 1u);
  EXPECT_EQ(total.shown[1].place.row, 3u);
  EXPECT_EQ(total.columns[column_index("stay_payment")].largest, 10);
  EXPECT_EQ(total.columns[column_index("stay_payment")].rows, 4u);
}

TEST(DigitValues, ReadAndShownAtTheFieldsScale) {
  kvpay_field money{};
  money.width = 9;
  money.decimals = 2;
  money.kind = KVPAY_DIGITS;
  // Copied from money and then changed in width, scale and kind, so the sign handling can be
  // compared between the two kinds.
  kvpay_field signed_index = money;
  signed_index.width = 6;
  signed_index.decimals = 4;
  signed_index.kind = KVPAY_SIGNED_DIGITS;
  EXPECT_EQ(digit_value(money, "000070816"), 70816);
  EXPECT_EQ(digit_value(money, "999999999"), 999999999);
  EXPECT_EQ(digit_value(money, "00007081 "), std::nullopt);
  EXPECT_EQ(digit_value(money, "00007081t"), std::nullopt);  // no sign on an unsigned field
  // The last byte carries both a digit and the sign: 't' stands for 4 and minus, so 01023t is
  // -10234, or -1.0234 at four decimals.
  EXPECT_EQ(digit_value(signed_index, "01023t"), -10234);
  EXPECT_EQ(digit_value(signed_index, "010234"), 10234);
}

TEST(Tolerance, ReadExactlyAndComparedAtTheLargerScale) {
  const struct {
    const char* text;
    // Counted in units of the field's last decimal, so its size depends on decimals: 5 at three
    // decimals is 0.005 and just within that tolerance, while 1 at two decimals is 0.01 and beyond
    // it. The limit itself is within.
    std::int64_t difference;
    int decimals;  // of the field the difference is in
    bool within;
  } cases[] = {
      {"0.01", 1, 2, true},
      {"0.01", 2, 2, false},
      {"0.010", 1, 2, true},
      {"0.005", 1, 2, false},
      {"0.005", 5, 3, true},
      {"1", 100, 2, true},
      {"1", 101, 2, false},
      {"1.", 100, 2, true},
      {".5", 50, 2, true},
      {"0", 0, 2, true},
      {"0", 1, 5, false},
      {"0.00001", 1, 5, true},
      {"0.01", 1000, 5, true},
      {"0.01", 1001, 5, false},
      {"999999999999999999", 999999999999999999, 0, true},
      {"0.00000000000000001", 1, 12, false},
  };
  for (const auto& c : cases) {
    Tolerance t;
    ASSERT_EQ(parse_tolerance(c.text, t), "") << c.text;
    EXPECT_EQ(within(t, c.difference, c.decimals), c.within) << c.text << " " << c.difference;
  }
  Tolerance t;
  // Signs, blanks, exponents and a decimal comma are refused, and so is a point with no digit,
  // though "1." and ".5" are accepted above. The run of ones shows that length is limited too.
  for (const char* bad : {"", ".", "-1", "+1", "1e3", "0,01", "1.2.3", " 1", "1111111111111111111"})
    EXPECT_NE(parse_tolerance(bad, t), "") << bad;
}

}  // namespace
}  // namespace kvpay::cli
