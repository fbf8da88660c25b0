// The explanation as one JSON document: every step with its note and values
// (numbers as JSON numbers at their scale, texts as strings), and the row
// that price would write for the claim. The document's members go one to a
// line, and so do the elements of an array among them (the steps); all
// else is written on the line of its member.
#include <string>
#include <vector>

#include "common/json.h"
#include "common/scaled_decimal.h"
#include "explain/explain_render.h"
#include "explain/explanation_parts.h"
#include "output/output.h"

namespace kvpay::cli {
namespace {

using Kind = ExplanationPart::Kind;

// The row price writes, without its line feed.
std::string result_row(const Explained& e) {
  std::string row;
  OutputRow r;
  r.id = e.id;
  r.call = e.call;
  make_writer(Format::jsonl)->row(row, r);
  if (!row.empty() && row.back() == '\n') row.pop_back();
  return row;
}

// An open object or array, as it is being written.
struct Open {
  bool array = false;
  bool lines = false;  // its elements one to a line
  bool empty = true;
};

// A line feed and the indent of depth.
void new_line(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(2 * depth, ' ');
}

}  // namespace

std::string explain_json(const Explained& e) {
  std::string out;
  std::vector<Open> open;
  for (const ExplanationPart& p : explanation_parts(e)) {
    if (p.kind == Kind::close) {
      const Open closed = open.back();
      open.pop_back();
      if (closed.lines) new_line(out, open.size());
      out += closed.array ? "]" : "}";
      continue;
    }
    if (!open.empty()) {
      Open& in = open.back();
      if (!in.empty) out += ",";
      if (in.lines)
        new_line(out, open.size());
      else if (!in.empty)
        out += " ";
      in.empty = false;
    }
    if (!open.empty() && !open.back().array) {
      append_json_string(out, p.key);
      out += ": ";
    }
    switch (p.kind) {
      case Kind::open_object:
      case Kind::open_array: {
        const bool array = p.kind == Kind::open_array;
        open.push_back({array, open.empty() || (array && open.size() == 1)});
        out += array ? "[" : "{";
        break;
      }
      case Kind::null:
        out += "null";
        break;
      case Kind::text:
        append_json_string(out, p.text);
        break;
      case Kind::number:
        append_scaled_text(out, p.units, p.scale);
        break;
      case Kind::result:
        out += result_row(e);
        break;
      case Kind::close:
        break;
    }
  }
  out += "\n";
  return out;
}

}  // namespace kvpay::cli
