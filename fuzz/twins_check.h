// Runs a fast path and its slow twin on one fuzz input and requires the
// same outcome: the same bytes and the same message. The first byte chooses
// the pair; the rest is its input.
//   byte % 4 == 0  field:  the rest as one value, placed into every input
//                          field by FieldPlacer::put (the usual value's quick
//                          placing) and by put_checked (the full rules), and
//                          into a list of codes also as the items between
//                          its ';' by put_list
//   byte % 4 == 1  csv:    the rest as a header line and one row, delimited
//                          by kDelimiters[byte / 4 % 4], read straight into
//                          records and through its named values
//   byte % 4 == 2  jsonl:  the rest as one line, read straight into records
//                          (its plain form without the parser) and through
//                          its named values (the parser)
//   byte % 4 == 3  stay:   amount (4 bytes), days (3 bytes) and first-day
//                          factor (1 byte), little-endian, priced by the
//                          pass that reports each day and by the one that
//                          sums the days from tables, for those days and
//                          for every count up to just past the tables
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"
#include "input/convert.h"
#include "input/csv_input.h"
#include "input/jsonl_input.h"
#include "steps/stay.h"
#include "steps/trace.h"

namespace kvpay::fuzz {

inline constexpr char kDelimiters[] = {',', ';', '\t', '|'};

// What a reader made of a row: its problem, its id and, read, its records.
// (The records of a refused row are not used, so they are not compared.)
struct TwinRead {
  std::string problem;
  bool has_id = false;
  std::string id;
  std::string records;
  bool operator==(const TwinRead&) const = default;
};

inline std::string records_bytes(const cli::ClaimRecords& r) {
  return std::string(r.claim.data(), r.claim.size()) +
         std::string(r.provider.data(), r.provider.size()) +
         std::string(r.wage_index.data(), r.wage_index.size());
}

inline void keep_records(TwinRead& read, const cli::ClaimRecords& records) {
  if (read.problem.empty()) read.records = records_bytes(records);
}

// The reference of both readers: the row's named values, then placed.
inline TwinRead through_named_values(std::string problem, const cli::InputRow& row) {
  TwinRead out;
  out.problem = std::move(problem);
  out.has_id = row.has_id;
  out.id = row.id;
  cli::ClaimRecords records;
  if (out.problem.empty()) out.problem = cli::to_records(row, records);
  keep_records(out, records);
  return out;
}

inline std::string differ(std::string_view what, const TwinRead& fast, const TwinRead& slow) {
  if (fast == slow) return {};
  return std::string(what) + ": fast " + cli::quoted(std::string_view(fast.problem)) +
         (fast.has_id ? " id " + cli::quoted(std::string_view(fast.id)) : "") + ", slow " +
         cli::quoted(std::string_view(slow.problem)) +
         (slow.has_id ? " id " + cli::quoted(std::string_view(slow.id)) : "") +
         (fast.records != slow.records ? ", records differ" : "");
}

inline std::string check_field(std::string_view text) {
  for (const cli::FieldPlacer& placer : cli::input_placers()) {
    cli::ClaimRecords quick, checked;
    cli::FieldPlacer::Bases quick_bases, checked_bases;
    cli::FieldPlacer::bases_of(quick, quick_bases);
    cli::FieldPlacer::bases_of(checked, checked_bases);
    TwinRead fast, slow;
    fast.problem = placer.put(text, placer.dest(quick_bases));
    slow.problem = placer.put_checked(text, placer.dest(checked_bases));
    keep_records(fast, quick);
    keep_records(slow, checked);
    std::string problem = differ(placer.field().column, fast, slow);
    if (!problem.empty()) return problem;
    if (placer.rule() == cli::FieldPlacer::Rule::codes) {
      // The codes of the text as the items of a list (as JSON gives them),
      // placed by put_list: what the full rules place for the text.
      std::vector<std::string_view> items;
      for (std::size_t from = 0;;) {
        const std::size_t to = text.find(';', from);
        items.push_back(text.substr(from, to - from));
        if (to == std::string_view::npos) break;
        from = to + 1;
      }
      cli::ClaimRecords listed;
      cli::FieldPlacer::Bases listed_bases;
      cli::FieldPlacer::bases_of(listed, listed_bases);
      TwinRead list;
      list.problem =
          placer.put_list(std::span<const std::string_view>(items), placer.dest(listed_bases));
      keep_records(list, listed);
      problem = differ(std::string(placer.field().column) + " as a list", list, slow);
      if (!problem.empty()) return problem;
    }
  }
  return {};
}

inline std::string check_csv(std::string_view text, char delimiter) {
  const std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return {};
  cli::CsvColumns columns(cli::claim_columns(), delimiter);
  if (!columns.read_header(text.substr(0, line_end)).empty()) return {};
  const std::string_view row_text = text.substr(line_end + 1);

  std::vector<std::string> fields;
  TwinRead fast;
  cli::ClaimRecords records;
  fast.problem = columns.to_records(row_text, fields, records, fast.has_id, fast.id);
  keep_records(fast, records);
  cli::InputRow row;
  std::string problem = columns.to_row(row_text, fields, row);
  return differ("csv row", fast, through_named_values(std::move(problem), row));
}

inline std::string check_jsonl(std::string_view line) {
  // One reader kept from input to input, as the tool keeps one per thread
  // (it learns the order of the keys), and a fresh one.
  static cli::JsonlReader kept_fast, kept_slow;
  cli::JsonlReader fresh;
  for (cli::JsonlReader* reader : {&kept_fast, &fresh}) {
    TwinRead fast;
    cli::ClaimRecords records;
    fast.problem = reader->to_records(line, records, fast.has_id, fast.id);
    keep_records(fast, records);
    cli::InputRow row;
    std::string problem = kept_slow.to_row(line, row);
    std::string found = differ("jsonl line", fast, through_named_values(std::move(problem), row));
    if (!found.empty()) return found;
  }
  return {};
}

// Reads every value of every step, as the tool's explain does.
struct ReadEveryValue : Observer {
  long long seen = 0;
  void on_step(const TraceStep& step) override {
    for (const TraceValue& v : step.values) seen += v.units + v.scale;
  }
};

// The outcome of a stay pass, by the pass that reports each day (traced)
// or the one that sums the days from tables: its total and the value that
// lost digits.
inline std::string stay_outcome(bool traced, std::int64_t amount, std::int64_t days,
                                std::uint8_t first_day_factor) {
  detail::Call c{};
  std::memcpy(c.day_scale, detail::DayScaleTable.data(), sizeof c.day_scale);
  c.day_scale[1] = first_day_factor;
  std::int64_t total;
  if (traced) {
    ReadEveryValue observer;
    detail::ObserverTrace trace{observer};
    total = detail::stay_pass(c, trace, 1, amount, days);
  } else {
    detail::NoTrace trace;
    total = detail::stay_pass(c, trace, 1, amount, days);
  }
  return std::to_string(total) + (c.lost == nullptr ? "" : std::string(" lost ") + c.lost);
}

// The stay at the amount and first-day factor of the input for its day
// count and for every count from none to just past the days priced one by
// one, where the two passes part ways.
inline std::string check_stay(const std::uint8_t* p, std::size_t n) {
  std::uint8_t bytes[8] = {};
  std::memcpy(bytes, p, n < sizeof bytes ? n : sizeof bytes);
  // A work value of 9 digits in cents (a magnitude), a day count of 5
  // digits, a first-day factor in hundredths as a day's scale holds it.
  const std::int64_t amount =
      (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::int64_t{bytes[3]} << 24) % 1000000000;
  const std::int64_t given_days = (bytes[4] | bytes[5] << 8 | bytes[6] << 16) % 100000;
  const std::uint8_t first = bytes[7];
  for (std::int64_t days = 0; days <= detail::kScaledDays + 2; ++days) {
    const std::int64_t d = days == detail::kScaledDays + 2 ? given_days : days;
    const std::string tables = stay_outcome(false, amount, d, first);
    const std::string day_by_day = stay_outcome(true, amount, d, first);
    if (tables != day_by_day)
      return "stay of " + std::to_string(d) + " days at " + std::to_string(amount) +
             ", first-day factor " + std::to_string(first) + ": tables " + tables +
             ", day by day " + day_by_day;
  }
  return {};
}

// Returns the first difference between twins, or an empty string.
inline std::string check_twins(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      return check_field(rest);
    case 1:
      return check_csv(rest, kDelimiters[data[0] / 4 % 4]);
    case 2:
      return check_jsonl(rest);
    default:
      return check_stay(data + 1, size - 1);
  }
}

}  // namespace kvpay::fuzz
