// The readable explanation: one section per stage of the calculation, in
// the order the routine went through them, and the stay day by day.
#include <algorithm>
#include <map>
#include <string_view>

#include "common/return_codes.h"
#include "explain/explain_render.h"
#include "kvpay/kvpay.hpp"
#include "output/output.h"

namespace kvpay::cli {
namespace {

// Turns a step or value name into words, so region_factor reads "region factor". A name without
// underscores comes back as it is.
std::string label(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

// The text is copied in with no escaping, so a quote mark inside it appears as it stands. An empty
// code shows as a bare pair of quotes, which keeps a blank field visible.
std::string quote(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 2);
  s += '"';
  s += text;
  s += '"';
  return s;
}

// Fills with spaces on the right up to width: "ab" at width 5 gets three. A text as long as width
// or longer comes back whole, never cut, with no space after it.
std::string pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string pad_left(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// "  label ........ value" for each value not in skip.
void values_block(std::string& out, const Step& s,
                  std::initializer_list<std::string_view> skip = {}) {
  for (const StepValue& v : s.values) {
    bool skipped = false;
    for (std::string_view k : skip) skipped = skipped || v.name == k;
    if (skipped) continue;
    out += "  " + pad(label(v.name), 26) + (v.is_text ? quote(v.text) : v.shown()) + "\n";
  }
}

// A factor line: "  group factor      1.05    source".
void factor_line(std::string& out, std::string_view name, const std::string& value,
                 const std::string& source) {
  out += "  " + pad(label(name), 20) + pad(value, 9) + source + "\n";
}

// Builds the text in one walk over the steps. Day, tail and pass total steps are only remembered
// in days_, since the table sets both passes side by side and needs them all first; other steps go
// to out_ as they come, if they have something to show. It keeps a reference to e and pointers to
// its steps, so both must outlive it.
class TextExplainer {
 public:
  explicit TextExplainer(const Explained& e) : e_(e) {}

  std::string render() {
    out_ += "Claim";
    if (e_.id) out_ += " " + *e_.id;
    if (e_.from_blanks)
      out_ += ": blanks";
    else
      out_ += ": " + e_.input + ", line " + std::to_string(e_.line) + " (row " +
              std::to_string(e_.row) + ")";
    if (e_.changes != nullptr && !e_.changes->empty())
      out_ += ", with " + changes_text(*e_.changes);
    out_ += "\n";
    for (const Step& s : *e_.steps) step(s);
    // The stay payment step draws the table. When the steps hold days but no stay payment, it is
    // drawn here so that the days are not lost; days_shown_ keeps it from appearing twice.
    if (!days_shown_ && !days_.empty()) day_table();
    return out_;
  }

 private:
  // Starts a section unless title is the one already open, which lets consecutive factor steps
  // share one "Factors" heading. Only the last title is remembered: a title that comes back after
  // another section gets a new heading.
  void section(std::string_view title) {
    if (title == section_) return;
    section_ = title;
    out_ += '\n';
    out_ += title;
    out_ += '\n';
  }

  // Picks the layout by the step's name. Steps must be passed in the order the routine reported
  // them, because headings, the category count and the day table depend on what came before.
  void step(const Step& s) {
    const std::string_view n = s.step;
    const std::string note(s.note);
    if (n == step_name::entry) {
      if (!note.empty()) {
        section("Entry");
        out_ += "  " + note + "\n";
      }
    } else if (n == step_name::edit) {
      section("Input edits");
      out_ += "  " + s.get("order") + ". " + quote(s.get("code")) + "  " +
              pad(s.get("outcome"), 5) + " " + note + "\n";
    } else if (n == step_name::unreadable_number || n == step_name::amount_too_large) {
      section("Rejected");
      out_ += "  " + note + ": " + s.get("field") + "\n";
    } else if (n == step_name::rate_constants) {
      section("Rate constants");
      values_block(out_, s);
    } else if (n == step_name::region_factor) {
      section("Factors");
      factor_line(out_, "region factor", s.get("region_factor"),
                  note + " (region code " + quote(s.get("region_code")) + ")");
    } else if (n == step_name::group_factor) {
      section("Factors");
      const std::string source = s.get("source");
      std::string from = source == "default"
                             ? "default: neither the group code nor the principal code " +
                                   quote(s.get("key")) + " is in a table"
                             : source + " entry " + s.get("entry") + ", key " + quote(s.get("key"));
      factor_line(out_, "group factor", s.get("group_factor"), from);
    } else if (n == step_name::code_normalised) {
      section("Factors");
      out_ += "  code " + s.get("entry") + " " + quote(s.get("supplied")) + " normalised to " +
              quote(s.get("normalised")) + "\n";
    } else if (n == step_name::secondary_category) {
      section("Factors");
      // Counted so that a secondary factor step coming later can say whether any category
      // contributed.
      ++categories_;
      out_ += "  category " + pad(s.get("category"), 4) + "code " + s.get("entry") + " " +
              quote(s.get("code")) + "  x " + s.get("factor") + "  combined factor " +
              s.get("combined_factor") + "\n";
    } else if (n == step_name::secondary_factor) {
      section("Factors");
      factor_line(out_, "secondary factor", s.get("secondary_factor"),
                  categories_ == 0 ? "no code category applies"
                                   : "the combined factor of the categories above");
    } else if (n == step_name::area_index) {
      section("Factors");
      factor_line(out_, "area index", s.get("area_index"),
                  "magnitude of the area index " + s.get("wage_index_area_index"));
    } else if (n == step_name::age_factor) {
      section("Factors");
      // An empty bound means the last row. With row 3, age 47 and bound 50 the line ends "row 3:
      // age 47 below 50"; without a bound it ends "row 3: age 47, the last row".
      const std::string below = s.get("below");
      factor_line(out_, "age factor", s.get("age_factor"),
                  note + " row " + s.get("row") + ": age " + s.get("age") +
                      (below.empty() ? ", the last row" : " below " + below));
    } else if (n == step_name::ratio_factor) {
      section("Factors");
      // The base is optional: when find gives null, the line ends after the facility ratio.
      const StepValue* base = s.find("base");
      factor_line(out_, "ratio factor", s.get("ratio_factor"),
                  note + ": facility ratio " + s.get("facility_ratio") +
                      (base ? ", base " + base->shown() : std::string{}));
    } else if (n == step_name::site_factor) {
      section("Factors");
      factor_line(out_, "site factor", s.get("site_factor"),
                  note + " (" + quote(s.get("site_code")) + ")");
    } else if (n == step_name::first_day_factor) {
      section("Factors");
      factor_line(out_, "first-day factor", s.get("first_day_factor"),
                  "first-day indicator " + quote(s.get("first_day_indicator")) +
                      ", first-day code " + quote(s.get("first_day_code")));
    } else if (n == step_name::treatment_payment) {
      section("Treatment payment");
      out_ += "  " + s.get("per_treatment") + " per treatment x " + s.get("treatment_count") +
              " = " + s.get("treatment_payment") + "\n";
    } else if (n == step_name::area_base) {
      section("Area adjustment of the standard day rate");
      values_block(out_, s);
    } else if (n == step_name::day_rates) {
      section("Day rates");
      values_block(out_, s);
      if (!note.empty()) out_ += "  (" + note + ")\n";
    } else if (n == step_name::day || n == step_name::tail || n == step_name::pass_total) {
      days_.push_back(&s);
    } else if (n == step_name::stay_payment) {
      // The table has to wait for the days of both passes, so it goes out here, and the sum
      // written next lands in the same section.
      day_table();
      out_ += "  stay amount " + s.get("stay_amount") + " + ratio stay amount " +
              s.get("ratio_stay_amount") + " = stay payment " + s.get("stay_payment") + "\n";
    } else if (n == step_name::outlier) {
      section("Outlier");
      if (!note.empty()) out_ += "  " + note + "\n";
      values_block(out_, s);
    } else if (n == step_name::totals) {
      section("Totals");
      out_ += "  total payment " + s.get("total_payment");
      if (!note.empty()) out_ += " (" + note + ")";
      out_ += "\n";
    } else if (n == step_name::blend) {
      section("Blend");
      out_ += "  blend indicator " + quote(s.get("blend_indicator")) + ": calculated amounts x " +
              s.get("share") + ", facility rate x " + s.get("facility_share") + "\n";
      values_block(out_, s, {"blend_indicator", "share", "facility_share"});
    } else if (n == step_name::result) {
      const std::string code = s.get("return_code");
      out_ += "\nResult: " + quote(code) + " " + std::string(outcome_of(code)) + "\n";
    } else {
      // A step with no layout of its own still shows: its name becomes the heading, followed by
      // its note and values. section_ holds a copy of the title, so the temporary string from
      // label is enough.
      section(label(n));
      if (!note.empty()) out_ += "  " + note + "\n";
      values_block(out_, s);
    }
  }

  // Both passes side by side, one line per day, the tail in one line.
  void day_table() {
    days_shown_ = true;
    section("Stay, day by day");
    // Index 0 holds pass 1 and index 1 pass 2; a cell stays empty when its pass reported nothing
    // for that day.
    struct Line {
      std::string days, factor, amount[2], running[2];
    };
    std::map<long long, Line> lines;  // by day; the tail after the last day
    std::string totals[2];
    bool second = false;
    long long last_day = 0;
    for (const Step* s : days_) {
      const StepValue* pass_value = s->find("pass");
      // A pass value of 2 goes to index 1; any other value, or none, counts as the first pass.
      const int pass = pass_value && pass_value->units == 2 ? 1 : 0;
      second = second || pass == 1;
      if (s->step == step_name::pass_total) {
        totals[pass] = s->get("amount");
        continue;
      }
      const StepValue* day = s->find("day");
      // A step without a day is the tail and sorts after the highest day seen so far. last_day is
      // kept across passes, so when both passes list days 1 to 60, each tail gets key 61 and they
      // share one line.
      const long long key = day ? day->units : last_day + 1;
      Line& line = lines[key];
      if (day) {
        last_day = std::max(last_day, day->units);
        line.days = day->shown();
      } else {
        // The tail: its days, priced in one product.
        const StepValue* n = s->find("days");
        // With key 61 and 40 days this gives "61-100", the end being 61 - 1 + 40. Without a days
        // value the tail counts as one day.
        line.days = std::to_string(key) + "-" + std::to_string(key - 1 + (n ? n->units : 1));
      }
      line.factor = s->get("factor");
      line.amount[pass] = s->get("amount");
      line.running[pass] = s->get("running_sum");
    }
    out_ += "  " + pad_left("day", 9) + pad_left("factor", 8) + pad_left("pass 1 amount", 16) +
            pad_left("running sum", 14);
    if (second) out_ += pad_left("pass 2 amount", 16) + pad_left("running sum", 14);
    out_ += "\n";
    for (const auto& [key, line] : lines) {
      out_ += "  " + pad_left(line.days, 9) + pad_left(line.factor, 8) +
              pad_left(line.amount[0], 16) + pad_left(line.running[0], 14);
      if (second) out_ += pad_left(line.amount[1], 16) + pad_left(line.running[1], 14);
      out_ += "\n";
    }
    // 17 is the day and factor columns together (9 + 8) and 30 an amount and its running sum (16 +
    // 14), so each total ends under the running sum of its pass. Change these widths together.
    out_ += "  " + pad("pass total", 17) + pad_left(totals[0], 30);
    if (second) out_ += pad_left(totals[1], 30);
    out_ += "\n";
  }

  const Explained& e_;
  std::string out_;
  std::string section_;
  std::vector<const Step*> days_;
  bool days_shown_ = false;
  int categories_ = 0;
};

}  // namespace

std::string explain_text(const Explained& e) { return TextExplainer(e).render(); }

}  // namespace kvpay::cli
