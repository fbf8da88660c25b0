// The exported layout description, as other languages and the tool read it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kvpay/kvpay.h"

namespace {

TEST(LayoutDescription, CoversEveryRecordWithoutOverlap) {
  const int sizes[] = {KVPAY_CLAIM_RECORD_SIZE, KVPAY_RESULT_RECORD_SIZE, KVPAY_PAYMENT_RECORD_SIZE,
                       KVPAY_PROVIDER_RECORD_SIZE, KVPAY_WAGE_INDEX_RECORD_SIZE};
  std::string used[5];
  for (int r = 0; r < 5; ++r) used[r].assign(sizes[r], '.');
  for (size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field* f = kvpay_field_at(i);
    ASSERT_NE(f, nullptr);
    ASSERT_LE(f->offset + f->width, sizes[f->record_id]) << f->name;
    for (int b = f->offset; b < f->offset + f->width; ++b) {
      EXPECT_EQ(used[f->record_id][b], '.') << f->record << '.' << f->name << " overlaps";
      used[f->record_id][b] = 'x';
    }
  }
  EXPECT_EQ(kvpay_field_at(kvpay_field_count()), nullptr);
  // The payment record is all fields but its last byte; the result record
  // has its five unused bytes after the return code.
  EXPECT_EQ(used[KVPAY_PAYMENT_RECORD], std::string(188, 'x') + ".");
  EXPECT_EQ(used[KVPAY_RESULT_RECORD], "xx....." + std::string(55, 'x'));
}

TEST(LayoutDescription, ColumnsAreUniquePerDirection) {
  std::set<std::string> inputs, outputs;
  for (size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field* f = kvpay_field_at(i);
    auto& names = f->direction == KVPAY_INPUT ? inputs : outputs;
    EXPECT_TRUE(names.insert(f->column).second) << "duplicate column " << f->column;
  }
  for (const char* c : {"claim_date", "codes", "second_codes", "provider_effective_date",
                        "wage_index_effective_date", "area_index", "facility_ratio"})
    EXPECT_EQ(inputs.count(c), 1u) << c;
  for (const char* c : {"return_code", "secondary_factor", "blended_total_payment", "calc_version"})
    EXPECT_EQ(outputs.count(c), 1u) << c;
}

// Every field has a short meaning of its own, printable ASCII that fits a
// line of a list: none left out, none copied onto another field.
TEST(LayoutDescription, EveryFieldHasAShortMeaningOfItsOwn) {
  std::set<std::string> seen;
  for (size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field* f = kvpay_field_at(i);
    ASSERT_NE(f->meaning, nullptr) << f->name;
    const std::string meaning = f->meaning;
    EXPECT_GE(meaning.size(), 5u) << f->record << '.' << f->name;
    EXPECT_LE(meaning.size(), 80u) << f->record << '.' << f->name;
    for (char c : meaning) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << f->record << '.' << f->name;
    EXPECT_TRUE(seen.insert(meaning).second)
        << f->record << '.' << f->name << " repeats " << meaning;
  }
}

// Each field is found by its record and name, and nothing else is.
TEST(LayoutDescription, FieldsAreFoundByRecordAndName) {
  for (size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field* f = kvpay_field_at(i);
    EXPECT_EQ(kvpay_field_find(f->record, f->name), f) << f->record << "." << f->name;
  }
  const struct {
    const char* record;
    const char* name;
  } misses[] = {{"claim", "no_such_field"},
                {"no_such_record", "day_count"},
                {"result", "day_count"},
                {"claim", "day_count "},
                {"claim", ""},
                {"", "day_count"},
                {nullptr, "day_count"},
                {"claim", nullptr}};
  for (const auto& m : misses)
    EXPECT_EQ(kvpay_field_find(m.record, m.name), nullptr)
        << (m.record ? m.record : "NULL") << "." << (m.name ? m.name : "NULL");
}

// A date is a kind of its own: eight characters YYYYMMDD, no decimals, one
// entry, supplied by the host.
TEST(LayoutDescription, DatesAreEightCharacterInputs) {
  for (size_t i = 0; i < kvpay_field_count(); ++i) {
    const kvpay_field* f = kvpay_field_at(i);
    if (f->kind != KVPAY_DATE) continue;
    EXPECT_EQ(f->width, 8) << f->name;
    EXPECT_EQ(f->decimals, 0) << f->name;
    EXPECT_EQ(f->entries, 1) << f->name;
    EXPECT_EQ(f->direction, KVPAY_INPUT) << f->name;
  }
  const struct {
    const char* record;
    const char* name;
  } known[] = {
      {"claim", "claim_date"}, {"provider", "effective_date"}, {"wage_index", "effective_date"}};
  for (const auto& k : known) {
    const kvpay_field* f = kvpay_field_find(k.record, k.name);
    ASSERT_NE(f, nullptr) << k.record << "." << k.name;
    EXPECT_EQ(f->kind, KVPAY_DATE) << k.record << "." << k.name;
  }
}

}  // namespace
