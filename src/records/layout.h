// The record layouts: every field of the five records, described once.
// Everything else (accessors, the tool's columns, the exported C description,
// the Python module) derives from these constants; no other file holds an
// offset.
#pragma once

#include <array>
#include <cstdint>

#include "kvpay/kvpay.h"

namespace kvpay::detail {

// Describes each record field as a compile-time constant that gives its place, size, number format
// and direction. Small factory functions build nearly all of the constants, one namespace per
// record, and kFields gathers them into one ordered table that a static_assert checks for bounds
// and overlap. Steps name a constant to read or store a value, so a changed offset, width or
// decimals reaches them on the next compile. The enumerators' order matters, because a Record cast
// to int indexes kRecordSize.
enum class Record : std::uint8_t { claim, result, payment, provider, wage_index };
// Numbers are stored as digit characters. signed_digits differs from digits in that the last byte
// also carries the sign, in bit 0x40, so its bytes can't be copied into a digits field until that
// bit is cleared.
enum class Kind : std::uint8_t { text, digits, signed_digits, date };
enum class Direction : std::uint8_t { input, output, in_out };

// The size of each record, by Record, as the public header gives it.
inline constexpr std::array<int, 5> kRecordSize = {
    KVPAY_CLAIM_RECORD_SIZE, KVPAY_RESULT_RECORD_SIZE, KVPAY_PAYMENT_RECORD_SIZE,
    KVPAY_PROVIDER_RECORD_SIZE, KVPAY_WAGE_INDEX_RECORD_SIZE};

// An aggregate filled by position, both in the factories and in wage_index::area_index. Reordering
// or inserting members means changing each of those initialisers.
struct Field {
  Record record;
  const char* name;    // name within its record
  const char* column;  // the tool's column name
  std::uint16_t offset;
  // Total bytes, for a code list the whole list. The factories cast to this 8-bit type before the
  // layout check runs, so a width must stay at or below 255.
  std::uint8_t width;
  // Digits after an implied decimal point; no point is stored. With 2 decimals the digits 0059509
  // mean 595.09, held in calculations as 59509 units.
  std::uint8_t decimals;
  // Plain fields hold 1 rather than 0, which keeps the division in entry_width valid for them.
  std::uint8_t entries;  // code lists: entries of width/entries bytes
  Kind kind;
  Direction direction;

  // Bytes of one entry: code_list has width 56 and 8 entries, giving 7. For a field with one entry
  // this is the full width.
  constexpr int entry_width() const { return width / entries; }
  // The offset just past the field, so a field that follows directly starts here: claim_date
  // covers 28 to 35 and ends at 36, where status_code begins.
  constexpr int end() const { return offset + width; }
};

namespace layout_detail {
constexpr Field text(Record r, const char* name, const char* column, int offset, int width,
                     Direction d) {
  return {r, name, column, std::uint16_t(offset), std::uint8_t(width), 0, 1, Kind::text, d};
}
constexpr Field digits(Record r, const char* name, const char* column, int offset, int width,
                       int decimals, Direction d) {
  return {
      r, name,         column, std::uint16_t(offset), std::uint8_t(width), std::uint8_t(decimals),
      1, Kind::digits, d};
}
constexpr Field date(Record r, const char* name, const char* column, int offset, Direction d) {
  return {r, name, column, std::uint16_t(offset), 8, 0, 1, Kind::date, d};
}
// Takes the size of one entry and multiplies it by the count to get the width, unlike the other
// factories, which take a total or fix it.
constexpr Field codes(Record r, const char* name, const char* column, int offset, int entries,
                      int entry_width) {
  return {r,
          name,
          column,
          std::uint16_t(offset),
          std::uint8_t(entries * entry_width),
          0,
          std::uint8_t(entries),
          Kind::text,
          Direction::input};
}
}  // namespace layout_detail

// ClaimRecord (parameter 1), input only.
namespace claim {
using namespace layout_detail;
constexpr Record R = Record::claim;
constexpr Direction I = Direction::input;
// Bytes 0 to 27 belong to no field in this table. Such gaps are allowed, here and in the other
// records.
inline constexpr Field claim_date = date(R, "claim_date", "claim_date", 28, I);
inline constexpr Field status_code = text(R, "status_code", "status_code", 36, 2, I);
inline constexpr Field age = digits(R, "age", "age", 38, 3, 0, I);
inline constexpr Field group_code = text(R, "group_code", "group_code", 41, 3, I);
inline constexpr Field day_count = digits(R, "day_count", "day_count", 44, 5, 0, I);
inline constexpr Field outlier_indicator =
    text(R, "outlier_indicator", "outlier_indicator", 49, 1, I);
inline constexpr Field first_day_code = text(R, "first_day_code", "first_day_code", 50, 1, I);
inline constexpr Field treatment_count =
    digits(R, "treatment_count", "treatment_count", 51, 3, 0, I);
inline constexpr Field charges = digits(R, "charges", "charges", 54, 9, 2, I);
// 8 entries of 7 bytes fill offsets 63 to 118, so the second list starts at 119. Changing either
// number moves everything behind it.
inline constexpr Field code_list = codes(R, "code_list", "codes", 63, 8, 7);
inline constexpr Field second_code_list = codes(R, "second_code_list", "second_codes", 119, 6, 7);
}  // namespace claim

// ResultRecord (parameter 2): ReturnCode in and out, the rest output.
namespace result {
using namespace layout_detail;
constexpr Record R = Record::result;
constexpr Direction O = Direction::output;
inline constexpr Field return_code = text(R, "return_code", "return_code", 0, 2, Direction::in_out);
// Width and decimals match wage_index::area_index because area_index_step copies the raw bytes
// across and then clears the sign bit in the last one, at end() - 1.
inline constexpr Field area_index = digits(R, "area_index", "area_index", 7, 6, 4, O);
inline constexpr Field index_share = digits(R, "index_share", "index_share", 13, 6, 5, O);
inline constexpr Field region_share = digits(R, "region_share", "region_share", 19, 6, 5, O);
// Has the same 4-digit, 3-decimal shape as provider::region_factor, whose bytes rate_setup may
// copy here unchanged. Otherwise it writes 1000, meaning 1.000.
inline constexpr Field region_factor = digits(R, "region_factor", "region_factor", 25, 4, 3, O);
inline constexpr Field reported_constant =
    digits(R, "reported_constant", "reported_constant", 29, 6, 0, O);
inline constexpr Field secondary_factor =
    digits(R, "secondary_factor", "secondary_factor", 35, 6, 5, O);
inline constexpr Field age_factor = digits(R, "age_factor", "age_factor", 41, 3, 2, O);
inline constexpr Field group_factor = digits(R, "group_factor", "group_factor", 44, 3, 2, O);
inline constexpr Field site_factor = digits(R, "site_factor", "site_factor", 47, 3, 2, O);
inline constexpr Field first_day_factor =
    digits(R, "first_day_factor", "first_day_factor", 50, 3, 2, O);
inline constexpr Field ratio_factor = digits(R, "ratio_factor", "ratio_factor", 53, 3, 2, O);
inline constexpr Field blend_indicator = text(R, "blend_indicator", "blend_indicator", 56, 1, O);
inline constexpr Field calc_version = text(R, "calc_version", "calc_version", 57, 5, O);
// The span a calculated call writes besides ReturnCode and CalcVersion.
inline constexpr int kCalculatedBegin = area_index.offset;
// An exclusive end: the span runs from 7 up to 57, 50 bytes without a gap. It relies on area_index
// being the first calculated field and blend_indicator the last, with calc_version starting right
// behind.
inline constexpr int kCalculatedEnd = blend_indicator.end();
}  // namespace result

// PaymentRecord (parameter 3), output; a calculated call writes all 189 bytes.
namespace payment {
using namespace layout_detail;
constexpr Record R = Record::payment;
constexpr Direction O = Direction::output;
// Stored before the blend, so it keeps the full amounts even when totals_and_blend then overwrites
// stay_payment and the other parts with their blended shares.
inline constexpr Field total_payment = digits(R, "total_payment", "total_payment", 0, 9, 2, O);
inline constexpr Field blended_total_payment =
    digits(R, "blended_total_payment", "blended_total_payment", 9, 9, 2, O);
inline constexpr Field stay_payment = digits(R, "stay_payment", "stay_payment", 18, 9, 2, O);
inline constexpr Field facility_portion =
    digits(R, "facility_portion", "facility_portion", 27, 9, 2, O);
inline constexpr Field treatment_payment =
    digits(R, "treatment_payment", "treatment_payment", 36, 9, 2, O);
inline constexpr Field outlier_payment =
    digits(R, "outlier_payment", "outlier_payment", 45, 9, 2, O);
inline constexpr Field estimated_cost = digits(R, "estimated_cost", "estimated_cost", 54, 9, 2, O);
inline constexpr Field cost_over_threshold =
    digits(R, "cost_over_threshold", "cost_over_threshold", 63, 9, 2, O);
// Ends at 81, where the fixed amount begins. The blank record needs a '0' right after each figure,
// which holds here because that constant starts with a zero digit.
inline constexpr Field excess_per_day = digits(R, "excess_per_day", "excess_per_day", 72, 9, 2, O);
inline constexpr Field outlier_fixed_amount =
    digits(R, "outlier_fixed_amount", "outlier_fixed_amount", 81, 9, 2, O);
inline constexpr Field outlier_threshold =
    digits(R, "outlier_threshold", "outlier_threshold", 90, 9, 2, O);
inline constexpr Field day_rate = digits(R, "day_rate", "day_rate", 99, 9, 2, O);
inline constexpr Field area_base_rate = digits(R, "area_base_rate", "area_base_rate", 108, 9, 2, O);
// Five decimals keep the two portions finer than a cent until they are added. With area index and
// region factor both 1, 595.09 splits into 450.27485 and 144.81515, which add up to 595.09 again.
inline constexpr Field base_index_portion =
    digits(R, "base_index_portion", "base_index_portion", 117, 12, 5, O);
inline constexpr Field base_region_portion =
    digits(R, "base_region_portion", "base_region_portion", 129, 12, 5, O);
inline constexpr Field threshold_index_portion =
    digits(R, "threshold_index_portion", "threshold_index_portion", 141, 12, 5, O);
inline constexpr Field threshold_region_portion =
    digits(R, "threshold_region_portion", "threshold_region_portion", 153, 12, 5, O);
// The constant text in the rate set-up must have exactly this many digits; a static_assert there
// compares the lengths.
inline constexpr Field standard_day_rate =
    digits(R, "standard_day_rate", "standard_day_rate", 165, 7, 2, O);
inline constexpr Field standard_treatment_rate =
    digits(R, "standard_treatment_rate", "standard_treatment_rate", 172, 7, 2, O);
// Ends at 188, leaving one byte of the 189 free. The rate set-up checks at compile time that a
// byte follows each figure inside the record, so this field can't be moved up to the very end.
inline constexpr Field ratio_stay_payment =
    digits(R, "ratio_stay_payment", "ratio_stay_payment", 179, 9, 2, O);
}  // namespace payment

// ProviderRecord (parameter 5), input only.
namespace provider {
using namespace layout_detail;
constexpr Record R = Record::provider;
constexpr Direction I = Direction::input;
inline constexpr Field region_code = text(R, "region_code", "region_code", 10, 2, I);
// The wage index record has a field of the same name, so both columns carry their record's name.
// An input and an output may still share a column name, as region_factor does.
inline constexpr Field effective_date = date(R, "effective_date", "provider_effective_date", 16, I);
inline constexpr Field exclusion_indicator =
    text(R, "exclusion_indicator", "exclusion_indicator", 48, 1, I);
inline constexpr Field first_day_indicator =
    text(R, "first_day_indicator", "first_day_indicator", 73, 1, I);
inline constexpr Field blend_indicator = text(R, "blend_indicator", "blend_indicator", 74, 1, I);
inline constexpr Field facility_rate = digits(R, "facility_rate", "facility_rate", 80, 7, 2, I);
inline constexpr Field region_factor = digits(R, "region_factor", "region_factor", 87, 4, 3, I);
// Four decimals make 2500 mean 0.2500; ratio_factor_step falls back to a factor of 1.00 when these
// bytes are not all digits.
inline constexpr Field facility_ratio = digits(R, "facility_ratio", "facility_ratio", 91, 5, 4, I);
inline constexpr Field cost_ratio = digits(R, "cost_ratio", "cost_ratio", 101, 4, 3, I);
inline constexpr Field site_code = text(R, "site_code", "site_code", 139, 3, I);
}  // namespace provider

// WageIndexRecord (parameter 6), input only.
namespace wage_index {
using namespace layout_detail;
constexpr Record R = Record::wage_index;
inline constexpr Field effective_date =
    date(R, "effective_date", "wage_index_effective_date", 6, Direction::input);
// Written out in full because no factory produces signed_digits. The values follow the member
// order of Field: offset 15, width 6, 4 decimals, 1 entry.
inline constexpr Field area_index = {R, "area_index",        "area_index",    15, 6, 4,
                                     1, Kind::signed_digits, Direction::input};
}  // namespace wage_index

// Every field, in record order and offset order within a record.
inline constexpr std::array kFields = {
    claim::claim_date,
    claim::status_code,
    claim::age,
    claim::group_code,
    claim::day_count,
    claim::outlier_indicator,
    claim::first_day_code,
    claim::treatment_count,
    claim::charges,
    claim::code_list,
    claim::second_code_list,
    result::return_code,
    result::area_index,
    result::index_share,
    result::region_share,
    result::region_factor,
    result::reported_constant,
    result::secondary_factor,
    result::age_factor,
    result::group_factor,
    result::site_factor,
    result::first_day_factor,
    result::ratio_factor,
    result::blend_indicator,
    result::calc_version,
    payment::total_payment,
    payment::blended_total_payment,
    payment::stay_payment,
    payment::facility_portion,
    payment::treatment_payment,
    payment::outlier_payment,
    payment::estimated_cost,
    payment::cost_over_threshold,
    payment::excess_per_day,
    payment::outlier_fixed_amount,
    payment::outlier_threshold,
    payment::day_rate,
    payment::area_base_rate,
    payment::base_index_portion,
    payment::base_region_portion,
    payment::threshold_index_portion,
    payment::threshold_region_portion,
    payment::standard_day_rate,
    payment::standard_treatment_rate,
    payment::ratio_stay_payment,
    provider::region_code,
    provider::effective_date,
    provider::exclusion_indicator,
    provider::first_day_indicator,
    provider::blend_indicator,
    provider::facility_rate,
    provider::region_factor,
    provider::facility_ratio,
    provider::cost_ratio,
    provider::site_code,
    wage_index::effective_date,
    wage_index::area_index,
};

// The layout is checked where it is declared: fields lie inside their record,
// in offset order, without overlap.
constexpr bool layout_is_consistent() {
  // Comparing each field with the one before it is enough only while kFields keeps a record's
  // fields together and sorted by offset. A field missing from kFields is not checked at all.
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const Field& f = kFields[i];
    // Ending exactly at the record size is allowed, since end() is exclusive.
    if (f.end() > kRecordSize[static_cast<int>(f.record)]) return false;
    // An uneven list would make entry_width round down and shift later entries. Decimals may equal
    // the width, which leaves no whole digits.
    if (f.width % f.entries != 0 || f.decimals > f.width) return false;
    // Touching fields pass and gaps pass; only a start before the previous end fails. The record
    // test lets offsets start again at each new record.
    if (i > 0 && kFields[i - 1].record == f.record && kFields[i - 1].end() > f.offset) return false;
  }
  return true;
}
static_assert(layout_is_consistent());

}  // namespace kvpay::detail
