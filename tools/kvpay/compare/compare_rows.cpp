/*
 * Decides for each pair of rows whether they agree, and keeps the tallies that the reports print.
 * Both public entry points hand their rows to compare_calls, which first settles known
 * differences, then compares raw field bytes and turns to numbers only where the bytes differ.
 * Column positions from compared_columns() index the settings, the tallies and the stored
 * differences alike, so these must keep the same order and size. Reports of consecutive stretches
 * of rows can be merged with add, earlier stretch first.
 */
#include "compare/compare_rows.h"

#include <simdjson.h>

#include <cstring>

#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/messages.h"
#include "output/output_fields.h"

namespace kvpay::cli {
namespace {

// These two positions must match the order in which compared_columns() builds its list.
constexpr std::size_t kIdColumnIndex = 0;
constexpr std::size_t kReturnCodeColumnIndex = 1;

// The one reported field besides ReturnCode that every call writes.
bool written_on_every_call(const kvpay_field& f) {
  // The test compares addresses, not names, so it holds only for fields that point into the same
  // description table as this lookup.
  static const kvpay_field* const calc_version = kvpay_field_find("result", "calc_version");
  return &f == calc_version;
}

// The index into known_reasons() of this routine's code, or -1.
int known_reason_of(std::string_view code) {
  const auto& reasons = known_reasons();
  for (std::size_t i = 0; i < reasons.size(); ++i)
    if (reasons[i].code == code) return static_cast<int>(i);
  return -1;
}

RowPlace place_of(std::uint64_t row, const RowSide& mine, const RowSide& other) {
  RowPlace place;
  place.row = row;
  place.claims_line = mine.line;
  place.other_line = other.line;
  if (mine.has_id || other.has_id) {
    place.has_id = true;
    place.id = mine.has_id ? mine.id : other.id;
  }
  return place;
}

// Compares the fields of two calls whose ids (when both have one) are
// known to differ or not; known differences are looked for when asked.
void compare_calls(std::uint64_t row, const RowSide& mine_side, const CallRecords& mine,
                   const RowSide& other_side, const CallRecords& other, bool look_for_known,
                   const CompareSettings& settings, std::size_t show, CompareReport& report);

// Rows already held come first and the rest fill up to the limit: with show 5, 3 held and 4 later,
// the first 2 of the later ones are taken. Merging out of order would show the wrong rows.
void merge_rows(std::vector<DifferingRow>& into, std::vector<DifferingRow>&& later,
                std::size_t show) {
  for (DifferingRow& r : later) {
    if (into.size() >= show) break;
    into.push_back(std::move(r));
  }
}

void merge_rows(std::vector<KnownRow>& into, std::vector<KnownRow>&& later, std::size_t show) {
  for (KnownRow& r : later) {
    if (into.size() >= show) break;
    into.push_back(std::move(r));
  }
}

// The cast to unsigned matters: bytes of multi-byte UTF-8 characters could be negative as plain
// char and be mistaken for control characters.
bool readable_text(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return simdjson::validate_utf8(s.data(), s.size());
}

}  // namespace

const std::vector<ComparedColumn>& compared_columns() {
  static const std::vector<ComparedColumn> columns = [] {
    const LayoutView& view = layout();
    std::vector<ComparedColumn> out{{kIdColumn, nullptr},
                                    {view.return_code->column, view.return_code}};
    for (const kvpay_field* f : view.outputs) out.push_back({f->column, f});
    return out;
  }();
  return columns;
}

const std::vector<KnownReason>& known_reasons() {
  static const std::vector<KnownReason> reasons = [] {
    std::vector<KnownReason> out;
    for (const char* code : {KVPAY_RC_UNREADABLE_NUMBER, KVPAY_RC_AMOUNT_TOO_LARGE}) {
      const kvpay_return_code* rc = kvpay_return_code_find(code);
      // A code without a description entry serves as its own reason text, so the list keeps one
      // entry per code.
      std::string reason = rc != nullptr ? rc->name : code;
      for (char& c : reason)
        if (c == '_') c = ' ';
      out.push_back({code, std::move(reason)});
    }
    return out;
  }();
  return reasons;
}

// Both vectors get their full size here, because compare_calls and add index them without
// checking.
CompareReport::CompareReport()
    : known_by_reason(known_reasons().size(), 0), columns(compared_columns().size()) {}

void CompareReport::add(CompareReport&& later, std::size_t show) {
  compared += later.compared;
  identical += later.identical;
  differing += later.differing;
  known += later.known;
  within_tolerance += later.within_tolerance;
  not_compared += later.not_compared;
  claims_unreadable += later.claims_unreadable;
  other_unreadable += later.other_unreadable;
  for (std::size_t i = 0; i < known_by_reason.size(); ++i)
    known_by_reason[i] += later.known_by_reason[i];
  for (std::size_t i = 0; i < columns.size(); ++i) {
    ColumnTally& c = columns[i];
    const ColumnTally& l = later.columns[i];
    c.rows += l.rows;
    // An unmeasured side has a largest of 0 that means nothing, so it is never taken over;
    // measured is updated only afterwards, since this line needs its old value.
    if (l.measured && (!c.measured || l.largest > c.largest)) c.largest = l.largest;
    c.measured = c.measured || l.measured;
    c.within_rows += l.within_rows;
    c.net += l.net;
    if (l.within_largest > c.within_largest) c.within_largest = l.within_largest;
  }
  for (const auto& [code, counts] : later.return_codes) {
    // A code seen only in the later report starts from a pair of zeros.
    auto& into = return_codes[code];
    into[0] += counts[0];
    into[1] += counts[1];
  }
  merge_rows(shown, std::move(later.shown), show);
  merge_rows(known_shown, std::move(later.known_shown), show);
}

void compare_row(std::uint64_t row, const ClaimRow& claim, const CallRecords& mine,
                 const ResultRow& other, const CompareSettings& settings, std::size_t show,
                 CompareReport& report) {
  // Passing true enables the known differences, which compare_results turns off. The sides only
  // view the ids, which therefore have to outlive the call; place_of copies the one it keeps.
  compare_calls(row, {claim.line, claim.has_id, claim.id}, mine,
                {other.line, other.has_id, other.id}, other.call, true, settings, show, report);
}

void compare_results(std::uint64_t row, const ResultRow& mine, const ResultRow& other,
                     const CompareSettings& settings, std::size_t show, CompareReport& report) {
  compare_calls(row, {mine.line, mine.has_id, mine.id}, mine.call,
                {other.line, other.has_id, other.id}, other.call, false, settings, show, report);
}

namespace {

void compare_calls(std::uint64_t row, const RowSide& mine_side, const CallRecords& mine,
                   const RowSide& other_side, const CallRecords& other, bool look_for_known,
                   const CompareSettings& settings, std::size_t show, CompareReport& report) {
  ++report.compared;
  if (settings.count_return_codes) {
    // Counted before any early return, so that known differences appear in the return code tally
    // too.
    ++report.return_codes[std::string(other.return_code())][0];
    ++report.return_codes[std::string(mine.return_code())][1];
  }
  // Decided once up front: when the list is full, no field bytes are copied, while the counts
  // below still go on.
  const bool keep = report.shown.size() < show;
  DifferingRow differing;
  const bool ids_differ = mine_side.has_id && other_side.has_id && mine_side.id != other_side.id;
  if (ids_differ) {
    ++report.columns[kIdColumnIndex].rows;
    if (keep)
      differing.fields.push_back(
          {kIdColumnIndex, std::string(other_side.id), std::string(mine_side.id)});
  }

  const bool other_calculated = other.calculated();
  const int reason = look_for_known ? known_reason_of(mine.return_code()) : -1;
  // A pair with code "59" here and a calculated result there ends as known, without touching any
  // column tally. If the ids differ, the rows may belong to different claims, so the pair is
  // treated as an ordinary difference. If the other side rejected the claim too, the fields are
  // compared as usual.
  if (!ids_differ && reason >= 0 && other_calculated) {
    ++report.known;
    ++report.known_by_reason[static_cast<std::size_t>(reason)];
    if (report.known_shown.size() < show)
      report.known_shown.push_back({place_of(row, mine_side, other_side),
                                    static_cast<std::size_t>(reason),
                                    std::string(other.return_code())});
    return;
  }

  const bool both_calculated = mine.calculated() && other_calculated;
  bool differs = ids_differ;
  bool within_only = false;  // some field differs, each by no more than the tolerance
  const auto& columns = compared_columns();
  // Starting at 1 skips the id, whose field pointer is null and which was handled above.
  for (std::size_t i = kReturnCodeColumnIndex; i < columns.size(); ++i) {
    const kvpay_field& f = *columns[i].field;
    if (!settings.compared[i]) continue;
    if (i != kReturnCodeColumnIndex && !both_calculated && !written_on_every_call(f)) continue;
    const char* a = field_bytes(mine, f);
    const char* b = field_bytes(other, f);
    const std::size_t width = static_cast<std::size_t>(f.width);
    // Equal bytes agree even when they are no valid number.
    if (std::memcmp(a, b, width) == 0) continue;
    ColumnTally& tally = report.columns[i];
    std::optional<std::int64_t> difference;
    std::int64_t signed_difference = 0;  // this - other
    if (is_digits(f)) {
      const auto va = digit_value(f, a);
      const auto vb = digit_value(f, b);
      if (va && vb) {
        // With 1234 here and 1250 there, the difference is 16 and the signed one -16. The first
        // feeds the tolerance and the largest value, the second the net sum, where opposite
        // deviations cancel out.
        difference = *vb > *va ? *vb - *va : *va - *vb;
        signed_difference = *va - *vb;
      }
    }
    // A field that is not a number on both sides never passes as within tolerance. One that does
    // stays out of rows, largest and net, but the loop goes on, since a later field may still make
    // the row differ.
    if (difference && settings.tolerance && within(*settings.tolerance, *difference, f.decimals)) {
      ++tally.within_rows;
      if (*difference > tally.within_largest) tally.within_largest = *difference;
      within_only = true;
      continue;
    }
    differs = true;
    ++tally.rows;
    if (difference) {
      // The measured test lets a difference of 0 be recorded as well: a zero marked negative and a
      // plain zero differ in bytes but not in value.
      if (!tally.measured || *difference > tally.largest) tally.largest = *difference;
      tally.measured = true;
      tally.net += signed_difference;
    }
    if (keep) differing.fields.push_back({i, std::string(b, width), std::string(a, width)});
  }
  if (!differs) {
    // Exactly one counter goes up. A row with some fields within the tolerance and another beyond
    // it does not get here and counts as differing.
    ++(within_only ? report.within_tolerance : report.identical);
    return;
  }
  ++report.differing;
  if (keep) {
    differing.place = place_of(row, mine_side, other_side);
    report.shown.push_back(std::move(differing));
  }
}

}  // namespace

std::optional<std::int64_t> digit_value(const kvpay_field& f, const char* bytes) {
  // Without this, a field of no width would read the byte before its start.
  if (f.width < 1) return 0;
  // The last byte may carry the sign as well as a digit, so it is split first. Leading bytes 0012
  // with a last byte that yields 5 and negative give -125.
  const auto [last, negative] = last_digit(bytes[f.width - 1], f.kind == KVPAY_SIGNED_DIGITS);
  std::int64_t value = 0;
  for (int i = 0; i < f.width; ++i) {
    const char c = i == f.width - 1 ? last : bytes[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

ShownValue shown_value(const ComparedColumn& column, std::string_view bytes) {
  ShownValue shown;
  // append_decimal receives only a pointer, so bytes must cover the whole width of the field. When
  // it finds no number, the text branches below replace whatever shown.text holds.
  if (column.field != nullptr && is_digits(*column.field) &&
      append_decimal(shown.text, *column.field, bytes.data())) {
    shown.number = true;
    return shown;
  }
  if (readable_text(bytes))
    shown.text.assign(bytes);
  else
    shown.text = quoted(bytes);
  return shown;
}

}  // namespace kvpay::cli
