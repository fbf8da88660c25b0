// From named values to records: where each value goes and why one is refused.
#include "input/convert.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "input/plain_values.h"

#include "claim_read.h"
#include "tool_fields.h"

namespace kvpay::cli::test {
namespace {

using Kind = InputValue::Kind;

InputRow row_with(std::string_view column, Kind kind, std::string text,
                  std::vector<std::string> items = {}) {
  InputRow row;
  row.reset(claim_columns().size());
  InputValue& v = row.values[static_cast<std::size_t>(layout().input_index(column))];
  v.kind = kind;
  v.text = std::move(text);
  v.items = std::move(items);
  return row;
}

// Shared by both tables below: the accepting test reads field, the refusing one reads problem. The
// items matter for Kind::list, and text for the single values.
struct Case {
  const char* column;
  Kind kind;
  std::string text;
  std::vector<std::string> items;
  std::string field;    // the field's bytes when accepted
  std::string problem;  // the whole message when refused
};

// Text is filled up with blanks on the right and numbers with zeros on the left, so "12" becomes
// "12 " in group_code and 45 becomes "045" in age. An empty number becomes blanks, not zeros.
TEST(ToRecords, PlacesEachValueAsTheRecordsExpect) {
  // One empty code. A code takes 7 bytes, so codes is 8 times 7, or 56 bytes, and second_codes 42.
  // An empty entry keeps its place: ";317" leaves the first 7 bytes blank and puts 317 in the
  // second slot.
  const std::string blank7(7, ' ');
  const Case cases[] = {
      {"claim_date", Kind::text, "2024-02-29", {}, "20240229", ""},
      {"claim_date", Kind::text, "20240315", {}, "20240315", ""},
      {"claim_date", Kind::text, "", {}, "        ", ""},
      {"provider_effective_date", Kind::text, "2006-01-01", {}, "20060101", ""},
      {"wage_index_effective_date", Kind::text, "2000-02-29", {}, "20000229", ""},
      {"group_code", Kind::text, "12", {}, "12 ", ""},
      {"site_code", Kind::text, "   ", {}, "   ", ""},
      {"age", Kind::text, " 45 ", {}, "045", ""},  // blanks around a number
      {"age", Kind::number, "45", {}, "045", ""},
      {"day_count", Kind::text, "", {}, "     ", ""},  // left to the edits
      {"day_count", Kind::absent, "", {}, "     ", ""},
      {"area_index", Kind::text, "-1.0234", {}, "01023t", ""},
      {"codes",
       Kind::text,
       "317; 2860 ;V440",
       {},
       "317    2860   V440   " + std::string(35, ' '),
       ""},
      {"codes", Kind::text, ";317", {}, blank7 + "317    " + std::string(42, ' '), ""},
      {"codes",
       Kind::list,
       "",
       {"317", "", "1400"},
       "317    " + blank7 + "1400   " + std::string(35, ' '),
       ""},
      {"second_codes", Kind::text, "9221;", {}, "9221   " + std::string(35, ' '), ""},
      {"codes",
       Kind::text,
       "1;2;3;4;5;6;7;8",
       {},
       "1      2      3      4      5      6      7      8      ",
       ""},
  };
  for (const Case& c : cases) {
    const InputRow row = row_with(c.column, c.kind, c.text, c.items);
    ClaimRecords records;
    EXPECT_EQ(to_records(row, records), "") << c.column << " " << c.text;
    // Compares the field at its full width, so wrong padding fails as well as a wrong value.
    EXPECT_EQ(field_text(records, c.column), c.field) << c.column << " " << c.text;
  }
}

TEST(ToRecords, RefusesWhatTheFieldCannotHold) {
  const Case cases[] = {
      {"claim_date",
       Kind::text,
       "2023-02-29",
       {},
       "",
       "claim_date: '2023-02-29' is not a date (YYYYMMDD or YYYY-MM-DD)"},
      {"claim_date",
       Kind::text,
       "20241301",
       {},
       "",
       "claim_date: '20241301' is not a date (YYYYMMDD or YYYY-MM-DD)"},
      {"claim_date",
       Kind::text,
       "2024/03/15",
       {},
       "",
       "claim_date: '2024/03/15' is not a date (YYYYMMDD or YYYY-MM-DD)"},
      {"provider_effective_date",
       Kind::text,
       "19000229",
       {},
       "",
       "provider_effective_date: '19000229' is not a date (YYYYMMDD or YYYY-MM-DD)"},
      {"wage_index_effective_date",
       Kind::text,
       "2006-1-01",
       {},
       "",
       "wage_index_effective_date: '2006-1-01' is not a date (YYYYMMDD or YYYY-MM-DD)"},
      {"group_code", Kind::text, "1234", {}, "", "group_code: '1234' is longer than 3 characters"},
      {"group_code", Kind::number, "12", {}, "", "group_code: expected a string, not a number"},
      {"status_code",
       Kind::text,
       "0\t",
       {},
       "",
       "status_code: '0\\x09' holds a byte that is not printable ASCII"},
      {"site_code",
       Kind::text,
       "\xc3\xa9",
       {},
       "",
       "site_code: '\xc3\xa9' holds a byte that is not printable ASCII"},
      {"site_code",
       Kind::text,
       "\xc3",
       {},
       "",
       "site_code: '\\xc3' holds a byte that is not printable ASCII"},
      {"charges", Kind::text, "12.345", {}, "", "charges: '12.345' has more than 2 decimals"},
      {"charges", Kind::list, "", {"1"}, "", "charges: expected a single value, not a list"},
      {"treatment_count",
       Kind::text,
       "-1",
       {},
       "",
       "treatment_count: '-1' is negative; the field is unsigned"},
      {"codes", Kind::text, "1;2;3;4;5;6;7;8;9", {}, "", "codes: 9 codes; at most 8"},
      {"codes",
       Kind::text,
       "12345678",
       {},
       "",
       "codes: code '12345678' is longer than 7 characters"},
      {"codes", Kind::list, "", {"1;2"}, "", "codes: code '1;2' holds a ';'"},
      {"second_codes",
       Kind::number,
       "9221",
       {},
       "",
       "second_codes: expected a list of codes, not a number"},
  };
  for (const Case& c : cases) {
    const InputRow row = row_with(c.column, c.kind, c.text, c.items);
    ClaimRecords records;
    EXPECT_EQ(to_records(row, records), c.problem) << c.column << " " << c.text;
  }
}

TEST(ToRecords, LeavesEveryByteOutsideTheFieldsBlank) {
  InputRow row;
  row.reset(claim_columns().size());
  for (std::size_t i = 0; i < layout().inputs.size(); ++i) {
    row.values[i].kind = Kind::text;
    row.values[i].text = is_digits(*layout().inputs[i]) ? "1"
                         : is_date(*layout().inputs[i]) ? "20240101"
                                                        : "A";
  }
  ClaimRecords records;
  ASSERT_EQ(to_records(row, records), "");
  std::array<std::string, 5> covered;
  for (const kvpay_field* f : layout().inputs) {
    std::string& mask = covered[static_cast<std::size_t>(f->record_id)];
    const char* bytes = records.record(f->record_id);
    const std::size_t size = f->record_id == KVPAY_CLAIM_RECORD      ? records.claim.size()
                             : f->record_id == KVPAY_PROVIDER_RECORD ? records.provider.size()
                                                                     : records.wage_index.size();
    mask.resize(size, ' ');
    for (int i = 0; i < f->width; ++i)
      mask[static_cast<std::size_t>(f->offset + i)] = bytes[f->offset + i];
  }
  EXPECT_EQ(std::string(records.claim.data(), records.claim.size()), covered[KVPAY_CLAIM_RECORD]);
  EXPECT_EQ(std::string(records.provider.data(), records.provider.size()),
            covered[KVPAY_PROVIDER_RECORD]);
  EXPECT_EQ(std::string(records.wage_index.data(), records.wage_index.size()),
            covered[KVPAY_WAGE_INDEX_RECORD]);
}

// Named values in any order give the records, and the first problem in
// column order, that the same values give in column order through to_records;
// what only names can get wrong has a message of its own.
TEST(RecordsFromNamed, AgreesWithToRecordsWhateverTheOrder) {
  using Values = std::vector<NamedValue>;
  const Values claim = {{"id", "c1"},
                        {"claim_date", "2024-03-15"},
                        {"age", "70"},
                        {"group_code", "424"},
                        {"day_count", "3"},
                        {"charges", "20000.00"},
                        {"codes", "317;V440"},
                        {"second_codes", ""},
                        {"area_index", "-1.0234"},
                        {"site_code", "001"},
                        {"provider_effective_date", "20060101"}};
  const Values bad = {{"charges", "12x.50"}, {"age", "-4"}, {"day_count", "x"}};
  ClaimRecords records;
  ASSERT_EQ(records_from_named(claim, records), "");
  ASSERT_NE(records_from_named(bad, records), "");
  const struct {
    Values values;
    const char* problem;  // null: what to_records gives
  } cases[] = {
      {claim, nullptr},
      {Values(claim.rbegin(), claim.rend()), nullptr},
      {bad, nullptr},
      {Values(bad.rbegin(), bad.rend()), nullptr},
      {{}, nullptr},
      {{{"agee", "1"}, {"age", "1"}, {"x", ""}}, "unknown column: 'agee', 'x'"},
      {{{"age", "1"}, {"day_count", "3"}, {"age", "1"}}, "column 'age' appears twice"},
  };
  for (const auto& c : cases) {
    InputRow row;
    row.reset(claim_columns().size());
    for (const NamedValue& v : c.values) {
      const int i = layout().input_index(v.column);
      if (i < 0) continue;
      row.values[static_cast<std::size_t>(i)].kind = Kind::text;
      row.values[static_cast<std::size_t>(i)].text = std::string(v.text);
    }
    ClaimRecords expected;
    const std::string expected_problem = c.problem ? c.problem : to_records(row, expected);
    const std::string problem = records_from_named(c.values, records);
    EXPECT_EQ(problem, expected_problem) << c.values.size();
    if (c.problem == nullptr && problem.empty()) {
      EXPECT_EQ(records.claim, expected.claim);
      EXPECT_EQ(records.provider, expected.provider);
      EXPECT_EQ(records.wage_index, expected.wage_index);
    }
  }
}

}  // namespace
}  // namespace kvpay::cli::test

namespace kvpay::cli::test {
namespace {

// The usual value's quick placing (put) against the full rules alone
// (put_checked), for every input field: the same bytes and the same problem,
// for values each kind of field takes as they stand and values that only the
// full rules can judge, with lengths around the sixteen bytes looked at at
// once.
TEST(FieldPlacer, PlacesAsTheFullRulesWould) {
  const std::string texts[] = {"",
                               "0",
                               "1",
                               "45",
                               "-4",
                               "+4",
                               " 45",
                               "45 ",
                               "\t1\t",
                               ".",
                               ".5",
                               "5.",
                               "1.2.3",
                               "1.001",
                               "20000.00",
                               "1234567890.12",
                               "12345678901234567",
                               "0000000000000001",
                               "-0",
                               "12x",
                               "20240315",
                               "2024-03-15",
                               "20240229",
                               "20230229",
                               "19000229",
                               "20000229",
                               "20240431",
                               "20241231",
                               "20241301",
                               "20240300",
                               "2024031\x7f",
                               "2024-0315",
                               "317",
                               "317;2860",
                               "317; 2860 ;V440",
                               "317;;;;;;;;;",
                               "1;2;3;4;5;6;7;8;9",
                               "12345678;1",
                               "a\x01;b",
                               "A;B;C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y;Z;A;B;C;D;E;F",
                               "abcdefghijklmnop",
                               "abcdefghijklmnopq",
                               "\x80",
                               "caf\xc3\xa9",
                               std::string(70, '7'),
                               "N",
                               "Y",
                               "001"};
  for (const FieldPlacer& placer : input_placers()) {
    for (const std::string& text : texts) {
      ClaimRecords quick, checked;
      FieldPlacer::Bases quick_bases, checked_bases;
      FieldPlacer::bases_of(quick, quick_bases);
      FieldPlacer::bases_of(checked, checked_bases);
      const std::string quick_problem = placer.put(text, placer.dest(quick_bases));
      const std::string checked_problem = placer.put_checked(text, placer.dest(checked_bases));
      SCOPED_TRACE(std::string(placer.field().column) + " <- \"" + text + "\"");
      EXPECT_EQ(quick_problem, checked_problem);
      if (checked_problem.empty()) {
        EXPECT_EQ(bytes_of(quick), bytes_of(checked));
      }
    }
  }
}

// The quick placing of a list's items, printable ASCII followed by readable
// bytes as a line's plain form holds them, against the full rules
// (put_list), for both lists of codes: a list it takes gets the same bytes;
// a list it leaves gets, once the full rules have placed it over what it
// placed, the same bytes and problem as from the full rules alone.
TEST(FieldPlacer, PlacesPlainItemsAsTheFullRulesWould) {
  using Items = std::vector<std::string>;
  const Items lists[] = {
      {},
      {""},
      {"", ""},
      {"317"},
      {"317", "V440"},
      {"317", "", "1400"},
      {"", "", "", "1"},
      {"1", "", "", ""},
      {"1234567"},
      {"12345678"},
      {"1234567", "1"},
      {"1", "12345678"},
      {"abcdefghijklmnop"},
      {"abcdefghijklmnopq"},
      {" 1"},
      {"1 "},
      {" 1 "},
      {" "},
      {"1", " "},
      {"1", "2 ", "3"},
      {";"},
      {"1;"},
      {";1"},
      {"1;2"},
      {"1", "2;3"},
      {"12;4567"},
      {"1", "2", "3", "4", "5", "6"},
      {"1", "2", "3", "4", "5", "6", "7"},
      {"1", "2", "3", "4", "5", "6", "", ""},
      {"1", "2", "3", "4", "5", "6", "7", "8"},
      {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
      {"1", "2", "3", "4", "5", "6", "7", "8", "", "", ""},
      {"1", "2", "3", "4", "5", "6", "7", "8", "", " ", ""},
      {"1", "2", "3", "4", "5", "6", "7", "8", "", "9"},
      {"1", "2", "3", "4", "5", "6", "7", "8", "", "9;"},
      {"1234567", "1234567", "1234567", "1234567", "1234567", "1234567", "1234567", "1234567"},
  };
  for (const FieldPlacer& placer : input_placers()) {
    if (placer.rule() != FieldPlacer::Rule::codes) continue;
    const std::size_t width = static_cast<std::size_t>(entry_width(placer.field()));
    const std::size_t entries = static_cast<std::size_t>(placer.field().entries);
    for (const Items& list : lists) {
      // The items between quotes, as a line holds them, then readable bytes.
      std::string line;
      std::vector<std::size_t> starts;
      for (const std::string& item : list) {
        line += '"';
        starts.push_back(line.size());
        line += item + "\",";
      }
      line += std::string(kPlainReadAhead, ';');
      std::vector<std::string_view> items;
      for (std::size_t i = 0; i < list.size(); ++i)
        items.emplace_back(line.data() + starts[i], list[i].size());
      ClaimRecords quick, checked;
      FieldPlacer::Bases quick_bases, checked_bases;
      FieldPlacer::bases_of(quick, quick_bases);
      FieldPlacer::bases_of(checked, checked_bases);
      std::string quick_problem;
      const bool took = place_plain_code_items(items, width, entries, placer.dest(quick_bases));
      if (!took) quick_problem = placer.put_list(items, placer.dest(quick_bases));
      const std::string checked_problem = placer.put_list(items, placer.dest(checked_bases));
      std::string shown;
      for (const std::string& item : list) shown += "\"" + item + "\" ";
      SCOPED_TRACE(std::string(placer.field().column) + " <- [ " + shown + "]");
      EXPECT_EQ(quick_problem, checked_problem);
      EXPECT_EQ(bytes_of(quick), bytes_of(checked));
    }
  }
}

}  // namespace
}  // namespace kvpay::cli::test
