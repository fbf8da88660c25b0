// The explanation of one claim as values: the members of its JSON document
// one after the other, as a reader of the document meets them. explain_json
// writes them as text; the PostgreSQL extension builds its jsonb from the
// same parts, so that both hold the same keys and values.
#pragma once

#include <string_view>
#include <vector>

#include "explain/explain_render.h"

namespace kvpay::cli {

struct ExplanationPart {
  enum class Kind {
    open_object,
    open_array,
    close,  // of the object or array opened last
    null,
    text,    // text
    number,  // units x 10^-scale, at that scale
    result,  // the row that price writes for the claim (Explained::call and id)
  };
  Kind kind = Kind::null;
  std::string_view key;  // a member's name; "" for the document and an array's element
  std::string_view text;
  long long units = 0;
  int scale = 0;
};

// Receives the parts of a document one after the other.
class PartSink {
 public:
  virtual ~PartSink() = default;
  virtual void part(const ExplanationPart& p) = 0;
};

// The document of e: {"input", "line", "row", "id", ("set": {column:
// value},) "steps": [{"step", "note", "values": {...}}], "result"}, its
// place as explain_json's comment in explain_render.h says, given to sink
// part by part. The parts' texts point into e and what it points to.
void explanation_parts(const Explained& e, PartSink& sink);

// The same parts, collected.
std::vector<ExplanationPart> explanation_parts(const Explained& e);

}  // namespace kvpay::cli
