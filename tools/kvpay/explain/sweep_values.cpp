/*
 * Turns a sweep given as text into a claim column and a list of decimal texts, each tried in the
 * column's field before anything is priced. parse_sweep splits the text, has sweep_column fill in
 * the column and its index, and passes the rest to sweep_range or sweep_list. Those two need that
 * index already set, because the trial placement finds the field through it. Problems come back as
 * text, and an empty string means success.
 */
#include "explain/sweep_values.h"

#include <algorithm>
#include <set>

#include "common/layout_view.h"
#include "common/messages.h"
#include "common/scaled_decimal.h"
#include "input/convert.h"

namespace kvpay::cli {
namespace {

const kvpay_field& field_of(const SweepValues& sweep) { return *layout().inputs[sweep.input]; }

// "day_count: '0.5' must be a whole number", or "" when the field takes
// value; the field's bytes for it are left in placed.
std::string placed(const SweepValues& sweep, const std::string& value, std::string& bytes) {
  const kvpay_field& f = field_of(sweep);
  bytes.assign(static_cast<std::size_t>(f.width), ' ');
  InputValue v;
  v.kind = InputValue::Kind::text;
  v.text = value;
  std::string problem = put_value(f, v, bytes.data());
  // An empty text that put_value lets through is still refused here, since every point of a sweep
  // needs a number.
  if (problem.empty() && value.empty()) problem = "an empty value leaves the field blank";
  return problem.empty() ? problem : sweep.column + ": " + problem;
}

// The columns a sweep takes, for its messages.
std::string numeric_columns() {
  std::string names;
  for (const kvpay_field* f : layout().inputs) {
    if (!is_digits(*f)) continue;
    names += (names.empty() ? "" : ", ") + std::string(f->column);
  }
  return names;
}

// The count arrives in 128 bits because a tiny step over a wide range can exceed 64; above
// 1000000000 the exact figure is not spelled out.
std::string too_many(__int128 count) {
  std::string text = count > 1000000000 ? "more than 1000000000" : scaled_text(count, 0);
  return text + " values; a sweep takes at most " + std::to_string(kMaxSweepPoints);
}

}  // namespace

std::string sweep_column(std::string_view column, SweepValues& sweep) {
  const int input = layout().input_index(column);
  const std::string choices = "; a sweep takes a numeric column: " + numeric_columns();
  // A negative index means the column was not found, so this must come before the cast to an
  // unsigned index below.
  if (input < 0) return quoted(column) + " is no claim column" + choices;
  const kvpay_field& f = *layout().inputs[static_cast<std::size_t>(input)];
  if (!is_digits(f)) {
    const std::string kind = is_date(f)        ? " holds a date"
                             : is_code_list(f) ? " holds codes"
                                               : " holds text";
    return std::string(column) + kind + choices;
  }
  sweep.column = std::string(column);
  sweep.input = static_cast<std::size_t>(input);
  return {};
}

std::string sweep_range(std::string_view from, std::string_view to, std::string_view step,
                        SweepValues& sweep) {
  // At most 18 digits on either side of the point: enough for any field,
  // and few enough that the three aligned to one scale fit in 128 bits.
  const DecimalReading first = ScaledDecimal::read(from), last = ScaledDecimal::read(to),
                       by = ScaledDecimal::read(step);
  if (!first) return "FROM " + quoted(from) + " is not a decimal number";
  if (!last) return "TO " + quoted(to) + " is not a decimal number";
  if (!by) return "STEP " + quoted(step) + " is not a decimal number";
  // The finest of the three scales makes all three whole numbers: 0.9, 1.1 and 0.05 have scales 1,
  // 1 and 2, so at scale 2 they become 90, 110 and 5.
  const int scale = std::max({first.value.scale, last.value.scale, by.value.scale});
  const __int128 low = first.value.units_at(scale), high = last.value.units_at(scale),
                 increment = by.value.units_at(scale);
  // This guards the division below against zero, and together with the next check it keeps count
  // at 1 or more.
  if (increment <= 0) return "STEP " + quoted(step) + " must be above 0";
  if (low > high) return "FROM " + quoted(from) + " is above TO " + quoted(to);
  // The division rounds down, so TO is left out when no step lands on it: 1 to 10 by 4 gives 9 / 4
  // + 1 = 3 values, 1, 5 and 9. FROM equal to TO gives one value.
  const __int128 count = (high - low) / increment + 1;
  if (count > static_cast<__int128>(kMaxSweepPoints)) return too_many(count);
  sweep.values.clear();
  std::string bytes;
  for (__int128 i = 0; i < count; ++i) {
    // The value is stored before it is tried, so after a problem sweep.values holds the points up
    // to and including the refused one.
    sweep.values.push_back(scaled_text(low + i * increment, scale));
    if (std::string problem = placed(sweep, sweep.values.back(), bytes); !problem.empty())
      return problem;
  }
  return {};
}

std::string sweep_list(const std::vector<std::string>& values, SweepValues& sweep) {
  if (values.empty()) return "no values";
  if (values.size() > kMaxSweepPoints) return too_many(values.size());
  std::set<std::string> seen;  // the field's bytes of each value
  std::string bytes;
  for (const std::string& value : values) {
    if (std::string problem = placed(sweep, value, bytes); !problem.empty()) return problem;
    // Duplicates are found by the placed bytes and not by the text, so two spellings that fill the
    // field alike clash.
    if (!seen.insert(bytes).second)
      return sweep.column + ": " + quoted(std::string_view(value)) + " is given twice";
  }
  // Assigned only once every value has passed, so a refused list leaves sweep.values as it was.
  sweep.values = values;
  return {};
}

std::string parse_sweep(std::string_view text, SweepValues& sweep) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return quoted(text) + ": expected COLUMN=FROM..TO[:STEP] or COLUMN=V1,V2,...";
  if (std::string problem = sweep_column(text.substr(0, equals), sweep); !problem.empty())
    return problem;
  const std::string_view values = text.substr(equals + 1);
  // Two dots anywhere after the equals sign make it a range; without them even a single value is
  // read as a list of one.
  const std::size_t dots = values.find("..");
  if (dots == std::string_view::npos) {
    std::vector<std::string> list;
    for (std::size_t start = 0;;) {
      const std::size_t comma = values.find(',', start);
      // After the last comma, comma is npos and substr takes the rest. "1,2," gives "1", "2" and
      // an empty text, which sweep_list then refuses.
      list.emplace_back(values.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return sweep_list(list, sweep);
  }
  const std::string_view to_and_step = values.substr(dots + 2);
  const std::size_t colon = to_and_step.find(':');
  const std::string_view step =
      colon == std::string_view::npos ? std::string_view("1") : to_and_step.substr(colon + 1);
  return sweep_range(values.substr(0, dots), to_and_step.substr(0, colon), step, sweep);
}

}  // namespace kvpay::cli
