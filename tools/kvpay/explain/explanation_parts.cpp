#include "explain/explanation_parts.h"

namespace kvpay::cli {
namespace {

using Kind = ExplanationPart::Kind;

class Parts {
 public:
  explicit Parts(std::size_t room) { parts_.reserve(room); }
  void open(std::string_view key, Kind kind) { add(kind, key); }
  void close() { add(Kind::close, {}); }
  void null(std::string_view key) { add(Kind::null, key); }
  void text(std::string_view key, std::string_view text) { add(Kind::text, key).text = text; }
  void number(std::string_view key, long long units, int scale) {
    ExplanationPart& p = add(Kind::number, key);
    p.units = units;
    p.scale = scale;
  }
  void result(std::string_view key) { add(Kind::result, key); }
  std::vector<ExplanationPart> take() { return std::move(parts_); }

 private:
  ExplanationPart& add(Kind kind, std::string_view key) {
    ExplanationPart& p = parts_.emplace_back();
    p.kind = kind;
    p.key = key;
    return p;
  }
  std::vector<ExplanationPart> parts_;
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

std::vector<ExplanationPart> explanation_parts(const Explained& e) {
  // The document's members and a step's own parts, beside its values.
  std::size_t count = 16 + (e.changes != nullptr ? e.changes->size() : 0);
  for (const Step& s : *e.steps) count += 6 + s.values.size();
  Parts parts(count);
  parts.open({}, Kind::open_object);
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
  parts.result("result");
  parts.close();
  return parts.take();
}

}  // namespace kvpay::cli
