// The explanation as one JSON document: every step with its note and values
// (numbers as JSON numbers at their scale, texts as strings), and the row
// that price would write for the claim.
#include "common/json.h"
#include "explain/explain_render.h"
#include "output/output.h"

namespace kvpay::cli {

std::string explain_json(const Explained& e) {
  std::string out = "{\n  \"input\": ";
  append_json_string(out, e.input);
  out += ",\n  \"line\": " + std::to_string(e.line) + ",\n  \"row\": " + std::to_string(e.row) +
         ",\n  \"id\": ";
  if (e.id)
    append_json_string(out, *e.id);
  else
    out += "null";
  out += ",\n  \"steps\": [";
  bool first = true;
  for (const Step& s : *e.steps) {
    out += first ? "\n    {\"step\": " : ",\n    {\"step\": ";
    first = false;
    append_json_string(out, s.step);
    out += ", \"note\": ";
    append_json_string(out, s.note);
    out += ", \"values\": {";
    bool first_value = true;
    for (const StepValue& v : s.values) {
      if (!first_value) out += ", ";
      first_value = false;
      append_json_string(out, v.name);
      out += ": ";
      if (v.is_text)
        append_json_string(out, v.text);
      else
        out += v.shown();
    }
    out += "}}";
  }
  out += "\n  ],\n  \"result\": ";
  std::string row;
  OutputRow r;
  r.id = e.id;
  r.call = e.call;
  make_writer(Format::jsonl)->row(row, r);
  if (!row.empty() && row.back() == '\n') row.pop_back();
  out += row + "\n}\n";
  return out;
}

}  // namespace kvpay::cli
