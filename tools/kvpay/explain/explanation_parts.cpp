/*
 * Turns one explained claim into a flat run of parts, so that different writers can share one walk
 * over it. The walk goes in document order and hands each part to a PartSink as it is made; the
 * overload without a sink passes in one that stores them in a vector. Each opening needs its own
 * close, since a close carries no key to say what it ends.
 */
#include "explain/explanation_parts.h"

namespace kvpay::cli {
namespace {

using Kind = ExplanationPart::Kind;

class Parts {
 public:
  explicit Parts(PartSink& sink) : sink_(sink) {}
  void open(std::string_view key, Kind kind) { add(kind, key); }
  void close() { add(Kind::close, {}); }
  void null(std::string_view key) { add(Kind::null, key); }
  void text(std::string_view key, std::string_view text) {
    sink_.part({Kind::text, key, text, 0, 0});
  }
  void number(std::string_view key, long long units, int scale) {
    sink_.part({Kind::number, key, {}, units, scale});
  }
  void result(std::string_view key) { add(Kind::result, key); }

 private:
  void add(Kind kind, std::string_view key) { sink_.part({kind, key, {}, 0, 0}); }
  PartSink& sink_;
};

class Collected final : public PartSink {
 public:
  explicit Collected(std::size_t room) { parts.reserve(room); }
  void part(const ExplanationPart& p) override { parts.push_back(p); }
  std::vector<ExplanationPart> parts;
};

void add_step(Parts& parts, const Step& s) {
  parts.open({}, Kind::open_object);
  parts.text("step", s.step);
  parts.text("note", s.note);
  parts.open("values", Kind::open_object);
  for (const StepValue& v : s.values) {
    if (v.is_text)
      parts.text(v.name, v.text);
    else
      parts.number(v.name, v.units, v.scale);
  }
  parts.close();
  parts.close();
}

}  // namespace

void explanation_parts(const Explained& e, PartSink& sink) {
  Parts parts(sink);
  parts.open({}, Kind::open_object);
  // Tested first because explain_blanks leaves input empty: the next test alone would drop these
  // members instead of writing them as null.
  if (e.from_blanks) {
    parts.null("input");
    parts.null("line");
    parts.null("row");
  } else if (!e.input.empty()) {
    parts.text("input", e.input);
    parts.number("line", static_cast<long long>(e.line), 0);
    parts.number("row", static_cast<long long>(e.row), 0);
  }
  if (e.id != nullptr)
    parts.text("id", *e.id);
  else
    parts.null("id");
  if (e.changes != nullptr && !e.changes->empty()) {
    parts.open("set", Kind::open_object);
    for (const ClaimChange& c : *e.changes) parts.text(c.column, c.value);
    parts.close();
  }
  parts.open("steps", Kind::open_array);
  for (const Step& s : *e.steps) add_step(parts, s);
  parts.close();
  // Only marks the place: the part carries no value, and the receiver builds the row from the
  // claim's own result.
  parts.result("result");
  parts.close();
}

std::vector<ExplanationPart> explanation_parts(const Explained& e) {
  // The document's members and a step's own parts, beside its values.
  std::size_t count = 16 + (e.changes != nullptr ? e.changes->size() : 0);
  // Beside its values a step takes six parts: two objects opened, two closed, step and note. With
  // 4 values that makes 10.
  for (const Step& s : *e.steps) count += 6 + s.values.size();
  Collected collected(count);
  explanation_parts(e, collected);
  return std::move(collected.parts);
}

}  // namespace kvpay::cli
