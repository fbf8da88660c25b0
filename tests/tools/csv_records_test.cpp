// CSV claim rows read straight into records: the same records, identifier
// and message as reading the row into values (to_row) and then placing the
// values (to_records), for plain and quoted rows, blanks, CRLF remains,
// missing and extra fields, and problems in columns of any order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/convert.h"
#include "input/csv_input.h"

#include "claim_read.h"

namespace kvpay::cli {
namespace {

using test::ClaimRead;

// Through values, then records: the reference.
ClaimRead by_values(const CsvColumns& columns, const std::string& row_text) {
  std::vector<std::string> fields;
  InputRow row;
  std::string problem = columns.to_row(row_text, fields, row);
  return test::through_named_values(std::move(problem), row);
}

ClaimRead straight(const CsvColumns& columns, const std::string& row_text) {
  std::vector<std::string> fields{"left", "over"};
  ClaimRecords records;
  records.claim.fill('x');  // whatever an earlier row left
  ClaimRead out;
  out.has_id = true;
  out.id = "stale";
  out.problem = columns.to_records(row_text, fields, records, out.has_id, out.id);
  if (out.problem.empty()) out.records = test::bytes_of(records);
  return out;
}

TEST(CsvToRecords, ReadsEveryRowAsValuesThenRecordsWould) {
  const struct {
    std::string header;
    std::vector<std::string> rows;
  } files[] = {
      {"id,claim_date,age,charges,codes,second_codes,area_index,site_code,group_code",
       {
           "c1,20240315,45,20000.00,317;2860,9221,1.0000,001,100",
           "c2,2024-02-29, 45 ,.5,317; 2860 ;V440,,-1.0234,,12",
           "c3,,,,,,,,",                                             // every field empty
           "c4,20240315,45,20000.00,317,9221,1.0000,001,100\r",      // a CR left in the row
           "\"c,5\",\"20240315\",\"4\"\"5\",1,\"317;2860\",,1,1,1",  // quoted fields
           "\"c6\",20240315,45,\"\",\"\",,,\"\",\"1,2\"",
           "c7,20240315,45,1.001,317,9221,1.0000,001,100",      // too many decimals
           "c8,20240315,45,1.000,317,9221,1.00000,001,100",     // zeros beyond the scale
           "c9,20240230,-4,12x,1;2;3;4;5;6;7;8;9,,1.0,0001,1",  // several problems
           "c10,20240315,45,20000.00,317",                      // fields missing
           "c11,20240315,45,20000.00,317,9221,1.0000,001,100,extra",
           "\xff\xfe,20240315,45,1,,,,,",     // id not UTF-8
           "caf\xc3\xa9,20240315,45,1,,,,,",  // id in UTF-8
           "c12,20240315,45,1,\"317\"x,,,,",  // text after a quote
           "c13,\"open,1",                    // quote not closed
           "c14,20240315,4\"5,1,,,,,",        // quote inside a field
           ",,,,,,,,",
           "c15,20240315,45,99999999999.00,317;;;;;;;;;,,,,",  // too large; blank codes
           "c16,20240315,45,1,31 7;\t,9221,\t1\t,  ,1",        // blanks and tabs
           "c17,20240315,45,-0,,,-0.0000,,",                   // minus zero
           "c18,20240315,45,1,12345678;1,,,,",                 // code too long
           "c19,20240315,45,1,a\x01;b,,,,",                    // code not printable
           // Rows read sixteen bytes at a time: dates near a month's end,
           // values as long as a block or longer, lists past 64 bytes.
           "c20,20230229,45,1,,,,,",
           "c21,19000229,45,1,,,,,",
           "c22,20000229,45,1,,,,,",
           "c23,20240431,45,1,,,,,",
           "c24,20241300,45,1234567890.12,,,,,",
           "c25,20240315,45,.,,,,,",
           "c26,20240315,45,1.2.3,,,,,",
           "c27,20240315,45,12345678901234567,,,,,",
           "c28,20240315,45,1,A;B;C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y;Z;A;B;C;D;E;F,,,,",
           "c29,20240315,45,1,1234567;2345678;3456789;4567890;5678901;6789012;7890123;1,,,,",
           "c30,20240315,45,1,,,,abcdefghijklmnopq,1",
           "c31,2024031\x7f,45,1,,,,,",
           "c32,20240315,45,1,317;2860,\x80,,,",
           "c33,20240315,45,0000000000000001,,,,,",
           "c34,20240315,45,1,,,,," + std::string(1100, 'x'),
           // As many fields as a row read in blocks may have.
           "c35,20240315,45,1,,,,," + std::string(1000, ','),
           std::string(1024, ','),
           std::string(1025, ','),
           std::string(1100, 'i') + ",20240315,45,1,,,,,",
       }},
      // The same columns in another order: the problem reported is still
      // the first in the order of the fields, not of the columns.
      {"group_code,site_code,area_index,second_codes,codes,charges,age,claim_date,id",
       {
           "1,0001,1.0,,1;2;3;4;5;6;7;8;9,12x,-4,20240230,c9",
           "100,001,1.0000,9221,317;2860,20000.00,45,20240315,c1",
           "100,001,1.0000,9221,317;2860,20000.00,45",
       }},
      {"age,charges", {"45,1", "4 5,1", ""}},  // no id column
  };
  for (const auto& file : files) {
    CsvColumns columns;
    ASSERT_EQ(columns.read_header(file.header), "") << file.header;
    ASSERT_TRUE(columns.reads_claims());
    for (const std::string& row : file.rows) {
      const ClaimRead want = by_values(columns, row);
      EXPECT_EQ(straight(columns, row), want) << file.header << "\n" << row;
    }
  }
}

// Every claim column, each in turn given values at the edges of the quick
// placing (empty, one byte, as long as a block and one byte longer, a point
// at either end, a date either way, lists of codes, bytes not printable,
// quotes), in rows of every column: each read as reading through values
// would.
TEST(CsvToRecords, ReadsEveryColumnAtTheEdgesAsValuesThenRecordsWould) {
  const std::vector<std::string> names = {"id",
                                          "claim_date",
                                          "status_code",
                                          "age",
                                          "group_code",
                                          "day_count",
                                          "outlier_indicator",
                                          "first_day_code",
                                          "treatment_count",
                                          "charges",
                                          "codes",
                                          "second_codes",
                                          "provider_effective_date",
                                          "region_code",
                                          "exclusion_indicator",
                                          "first_day_indicator",
                                          "blend_indicator",
                                          "facility_rate",
                                          "region_factor",
                                          "facility_ratio",
                                          "cost_ratio",
                                          "site_code",
                                          "wage_index_effective_date",
                                          "area_index"};
  const std::vector<std::string> usual = {
      "1", "20240319",  "01",    "33",        "521",      "13",  "Y",        "",
      "3", "101911.18", "",      "8856;9925", "20230101", "12",  "N",        "Y",
      "1", "266.81",    "1.132", "1.7741",    "0.109",    "391", "20230101", "1.1915"};
  const std::vector<std::string> edges = {
      "", "1", "12", "123", "1234", "12345", "1234567", "12345678", "123456789", "1234567890123456",
      "12345678901234567", "9.", ".5", "0.25", "99999.999", "A", "AB", "ABCDEFGHIJKLMNOP",
      "ABCDEFGHIJKLMNOPQ", " 1", "1 ", "20240229", "2023-02-28", "2024-13-01", "1;2", "12345;",
      ";12345", "1234567;1", "A;B;C;D;E;F;G;H;I;J",
      // Bytes that send the row another way, at a place in any block.
      "\x7f", "a\x01",
      "\x80"
      "b",
      "\"q\"", "x\"y", "\t1"};
  std::string header;
  for (const std::string& name : names) header += (header.empty() ? "" : ",") + name;
  CsvColumns columns;
  ASSERT_EQ(columns.read_header(header), "");
  for (std::size_t k = 0; k < names.size(); ++k) {
    for (const std::string& edge : edges) {
      std::string row;
      for (std::size_t i = 0; i < names.size(); ++i)
        row += (i == 0 ? "" : ",") + (i == k ? edge : usual[i]);
      EXPECT_EQ(straight(columns, row), by_values(columns, row)) << row;
    }
  }
}

TEST(CsvToRecords, NamesTheFirstFieldWithAProblem) {
  CsvColumns columns;
  ASSERT_EQ(columns.read_header("charges,age,id"), "");
  std::vector<std::string> fields;
  ClaimRecords records;
  bool has_id = false;
  std::string id;
  // age comes before charges among the fields of a claim.
  EXPECT_EQ(columns.to_records("1.001,x,7", fields, records, has_id, id),
            "age: 'x' is not a decimal number");
  EXPECT_TRUE(has_id);
  EXPECT_EQ(id, "7");
  EXPECT_EQ(columns.to_records("1.001,4,8", fields, records, has_id, id),
            "charges: '1.001' has more than 2 decimals");
}

}  // namespace
}  // namespace kvpay::cli
