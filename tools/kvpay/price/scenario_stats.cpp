/*
 * Turns the per-scenario tallies of a run into text lines and a JSON member. figures_of copies
 * each tally into Figures, which both reports then print; the amounts stay integers at their
 * column's scale until amount_text writes them, so sums and differences are not rounded. The code
 * groups come in the same order in every Figures, and the amounts in the order of
 * payment_fields(), so an index means the same thing throughout. Scenarios and tallies are matched
 * by position.
 */
#include "price/scenario_stats.h"

#include <cstdint>

#include "common/json.h"
#include "common/messages.h"
#include "common/scaled_decimal.h"

namespace kvpay::cli {
namespace {

// The rows of one return code (or of every code outside the library's
// table, as "other") and the sums of their payment columns.
struct CodeGroup {
  std::string code;
  std::int64_t count = 0;
  std::vector<__int128> sums;
};

// What is reported of one scenario's rows, or of the difference of two.
struct Figures {
  std::int64_t rows = 0, priced = 0, errors = 0;
  std::vector<CodeGroup> codes;  // the library's table's codes, then other
  std::vector<__int128> sums;    // over all codes

  // Group c is the same code on both sides, since figures_of builds the list alike each time. The
  // counts are signed because a difference may fall below zero: 45 priced against 47 in the base
  // gives -2.
  Figures less(const Figures& base) const {
    Figures d = *this;
    d.rows -= base.rows;
    d.priced -= base.priced;
    d.errors -= base.errors;
    for (std::size_t c = 0; c < d.codes.size(); ++c) {
      d.codes[c].count -= base.codes[c].count;
      for (std::size_t f = 0; f < d.sums.size(); ++f) d.codes[c].sums[f] -= base.codes[c].sums[f];
    }
    for (std::size_t f = 0; f < d.sums.size(); ++f) d.sums[f] -= base.sums[f];
    return d;
  }
};

Figures figures_of(const PaymentTally& tally) {
  const std::size_t fields = payment_fields().size();
  const Tally& counts = tally.counts();
  Figures out;
  out.rows = static_cast<std::int64_t>(counts.rows);
  out.errors = static_cast<std::int64_t>(counts.errors);
  out.priced = out.rows - out.errors;
  out.sums.assign(fields, 0);
  // Marks the places that get a group of their own, so that the loop after the table's codes can
  // find the rest.
  std::vector<bool> listed(PaymentTally::kOtherCode + 1, false);
  // Adds one place of the tally to a group and to the total, so the total is the sum over the
  // groups.
  const auto add = [&](CodeGroup& group, std::size_t place) {
    group.count += static_cast<std::int64_t>(tally.count(place));
    for (std::size_t f = 0; f < fields; ++f) {
      group.sums[f] += tally.sum(place, f);
      out.sums[f] += tally.sum(place, f);
    }
  };
  for (std::size_t i = 0; i < kvpay_return_code_count(); ++i) {
    const kvpay_return_code* rc = kvpay_return_code_at(i);
    const auto place = static_cast<std::size_t>(code_index(rc->code));
    listed[place] = true;
    out.codes.push_back({rc->code, 0, std::vector<__int128>(fields, 0)});
    add(out.codes.back(), place);
  }
  out.codes.push_back({"other", 0, std::vector<__int128>(fields, 0)});
  // The places left unmarked share the last group; without this the groups and the total would
  // miss their rows.
  for (std::size_t place = 0; place < listed.size(); ++place)
    if (!listed[place]) add(out.codes.back(), place);
  return out;
}

// units at this scale as a decimal; with sign, a leading + above zero (for
// a difference).
std::string amount_text(__int128 units, int scale, bool sign) {
  std::string text = scaled_text(units, scale);
  if (sign && units > 0) text.insert(text.begin(), '+');
  return text;
}

// "payments":{"total_payment":"123.45",...}; with sign, a leading + on
// amounts above zero (for a difference).
void append_payments(std::string& out, const std::vector<__int128>& sums, bool sign) {
  out += "\"payments\":{";
  for (std::size_t f = 0; f < sums.size(); ++f) {
    const kvpay_field& field = *payment_fields()[f];
    if (f > 0) out += ',';
    append_json_string(out, field.column);
    out += ":\"" + amount_text(sums[f], field.decimals, sign) + "\"";
  }
  out += '}';
}

// rows, priced, row_errors, return_codes and payments, as JSON members;
// with shown(c), only the codes it accepts.
template <class Shown>
void append_figures(std::string& out, const Figures& f, bool sign, Shown shown) {
  // The sign goes to the amounts alone: they are strings, while the counts are JSON numbers, which
  // may not start with a plus.
  out += "\"rows\":" + std::to_string(f.rows) + ",\"priced\":" + std::to_string(f.priced) +
         ",\"row_errors\":" + std::to_string(f.errors) + ",\"return_codes\":[";
  bool first = true;
  for (std::size_t c = 0; c < f.codes.size(); ++c) {
    if (!shown(c)) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"code\":";
    append_json_string(out, f.codes[c].code);
    out += ",\"count\":" + std::to_string(f.codes[c].count) + ",";
    append_payments(out, f.codes[c].sums, sign);
    out += '}';
  }
  out += "],";
  append_payments(out, f.sums, sign);
}

// The index of the scenario named base, or scenarios.size().
std::size_t base_of(const std::vector<Scenario>& scenarios) {
  // Without a base the result is one past the last scenario, so callers compare it with the size
  // before using it as an index.
  std::size_t i = 0;
  while (i < scenarios.size() && scenarios[i].name != kBaseScenario) ++i;
  return i;
}

}  // namespace

std::string scenario_summaries(const std::vector<Scenario>& scenarios,
                               const std::vector<PaymentTally>& tallies, bool grouped) {
  std::vector<Figures> figures;
  for (const PaymentTally& t : tallies) figures.push_back(figures_of(t));
  const std::size_t base = base_of(scenarios);
  std::string out;
  for (std::size_t s = 0; s < scenarios.size(); ++s) {
    const Tally& counts = tallies[s].counts();
    const std::string rows = std::to_string(counts.rows);
    const std::string name = "kvpay: scenario " + quoted(std::string_view(scenarios[s].name));
    out += name + ": " + (grouped ? in_groups_of_three(rows) : rows) +
           (counts.rows == 1 ? " row, " : " rows, ") + counts_summary(counts, grouped) + "\n";
    out += name + ": sums";
    for (std::size_t f = 0; f < figures[s].sums.size(); ++f) {
      const kvpay_field& field = *payment_fields()[f];
      out += std::string(f == 0 ? " " : ", ") + field.column + " " +
             amount_text(figures[s].sums[f], field.decimals, false);
      // The base itself gets no difference. A total of 150123.45 against a base of 146208.24 adds
      // (+3915.21).
      if (base < scenarios.size() && s != base)
        out += " (" +
               amount_text(figures[s].sums[f] - figures[base].sums[f], field.decimals, true) + ")";
    }
    out += '\n';
  }
  return out;
}

std::string scenarios_json(const std::vector<Scenario>& scenarios,
                           const std::vector<PaymentTally>& tallies) {
  std::vector<Figures> figures;
  for (const PaymentTally& t : tallies) figures.push_back(figures_of(t));
  const std::size_t base = base_of(scenarios);
  // A bare member without braces around it, to go inside an object the caller writes.
  std::string out = "\"scenarios\":[";
  for (std::size_t s = 0; s < scenarios.size(); ++s) {
    if (s > 0) out += ',';
    out += "{\"scenario\":";
    append_json_string(out, scenarios[s].name);
    out += ',';
    // figures_of lists every code of the table, so those with a zero count are left out here.
    append_figures(out, figures[s], false,
                   [&](std::size_t c) { return figures[s].codes[c].count != 0; });
    if (base < scenarios.size() && s != base) {
      out += ",\"from_base\":{";
      // A code is shown when either side has it: 0 rows against 7 in the base gives a count of -7.
      // One with 7 on both sides stays too, with a count of 0, as its sums may still differ.
      append_figures(out, figures[s].less(figures[base]), true, [&](std::size_t c) {
        return figures[s].codes[c].count != 0 || figures[base].codes[c].count != 0;
      });
      out += '}';
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace kvpay::cli
