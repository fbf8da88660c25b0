// kvpay_pg_price_json and kvpay_pg_explain: a JSON object read as one row of
// JSON Lines, priced, and written as `kvpay price` and `kvpay explain --json`
// write it.
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/pricing.h"
#include "explain/explain_render.h"
#include "explain/explanation_parts.h"
#include "explain/trace_collector.h"
#include "glue.h"
#include "glue_figures.h"
#include "glue_place.h"
#include "input/claim_reader.h"
#include "output/output.h"

namespace {

using kvpay::cli::ClaimRow;

// Reads the object as the tool reads a line of a JSON Lines input.
bool read_row(std::string_view json, ClaimRow &row) {
  kvpay::cli::InputFile file;
  file.format = kvpay::cli::Format::jsonl;
  kvpay::cli::RawRow raw;
  raw.line = 1;
  kvpay::cli::ClaimReader reader;
  // A false return is not a failure of the call: both callers then write the row with row.error
  // and no priced call.
  return reader.read(file, json, raw, row);
}

// The row price writes, without its line feed.
std::string priced_row(const ClaimRow &row, const kvpay::cli::CallRecords *call) {
  kvpay::cli::OutputRow out;
  // Borrowed from row, so row must live until the writer has run; a null pointer tells the writer
  // that the claim had no identifier.
  out.id = row.has_id ? &row.id : nullptr;
  out.call = call;
  out.error = row.error;
  std::string text;
  kvpay::cli::make_writer(kvpay::cli::Format::jsonl)->row(text, out);
  // The caller gets one JSON value rather than a line of a file; the empty check comes first
  // because back() needs at least one character.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string price_text(std::string_view json) {
  ClaimRow row;
  if (!read_row(json, row)) return priced_row(row, nullptr);
  const kvpay::cli::CallRecords call = kvpay::cli::price_claim(row.records);
  return priced_row(row, &call);
}

// A claim read into row, priced with the observer and explained as
// explain --json explains a claim that came from no file.
struct Explaining {
  // Members are initialised in the order they are declared, so trace exists before price_claim
  // records into it. The pointers in e lead into row and into this object itself: row must outlive
  // it, and a copy would still point at the original's trace and call.
  explicit Explaining(const ClaimRow &row) : call(kvpay::cli::price_claim(row.records, &trace)) {
    e.id = row.has_id ? &row.id : nullptr;
    e.steps = &trace.steps();
    e.call = &call;
  }
  kvpay::cli::TraceCollector trace;
  const kvpay::cli::CallRecords call;
  kvpay::cli::Explained e;
};

// The temporary lives until the end of the full expression, so explain_json has returned its own
// string before trace and call go away.
std::string explained(const ClaimRow &row) { return kvpay::cli::explain_json(Explaining(row).e); }

using Kind = kvpay::cli::ExplanationPart::Kind;
// part() casts the kind straight to the C enum, so the two lists must keep the same numbers.
static_assert(static_cast<int>(Kind::open_object) == KVPAY_PG_PART_OBJECT &&
              static_cast<int>(Kind::open_array) == KVPAY_PG_PART_ARRAY &&
              static_cast<int>(Kind::close) == KVPAY_PG_PART_CLOSE &&
              static_cast<int>(Kind::null) == KVPAY_PG_PART_NULL &&
              static_cast<int>(Kind::text) == KVPAY_PG_PART_TEXT &&
              static_cast<int>(Kind::number) == KVPAY_PG_PART_NUMBER &&
              static_cast<int>(Kind::result) == KVPAY_PG_PART_RESULT);

// The parts into out as they come, when they fit: their keys and texts
// one after the other in out.bytes. out's counts start at 0.
class PartsInto final : public kvpay::cli::PartSink {
 public:
  explicit PartsInto(kvpay_pg_explanation &out) : out_(out) {}
  void part(const kvpay::cli::ExplanationPart &p) override {
    kvpay_pg_part to;
    to.kind = static_cast<int>(p.kind);
    to.scale = p.scale;
    to.units = p.units;
    to.key = put(p.key);
    to.text = put(p.text);
    // The count goes up even when the part is dropped: with part_room 2 and three parts, two are
    // stored and part_count ends at 3, the room to ask for next time.
    if (out_.part_count < out_.part_room) out_.parts[out_.part_count] = to;
    ++out_.part_count;
  }

 private:
  kvpay_pg_text put(std::string_view text) {
    kvpay_pg_text t{nullptr, text.size()};
    std::size_t &used = out_.byte_count;
    // With byte_room 10 and 8 bytes used, a text of 5 is not copied, its data stays null and
    // byte_count becomes 13. The count never goes down, so no later text is copied either.
    if (used + text.size() <= out_.byte_room) {
      t.data = out_.bytes + used;
      std::memcpy(out_.bytes + used, text.data(), text.size());
    }
    used += text.size();
    return t;
  }
  kvpay_pg_explanation &out_;
};

std::string explain_text(std::string_view json) {
  ClaimRow row;
  if (!read_row(json, row)) return priced_row(row, nullptr);
  return explained(row);
}

template <class Make>
int deliver(Make make, char *out, size_t room, size_t *needed) {
  try {
    const std::string text = make();
    *needed = text.size();
    // A text of exactly room bytes fits, as no terminator is added. With room 100 and a text of
    // 150, out is left untouched, *needed is 150 and the return is still 0, so callers must
    // compare the two.
    if (text.size() <= room) std::memcpy(out, text.data(), text.size());
    return 0;
  } catch (...) {
    *needed = 0;
    return -1;
  }
}

}  // namespace

extern "C" int kvpay_pg_price_json(const char *json, size_t len, char *out, size_t room,
                                   size_t *needed) {
  return deliver([&] { return price_text(std::string_view(json, len)); }, out, room, needed);
}

extern "C" int kvpay_pg_explain(const char *json, size_t len, char *out, size_t room,
                                size_t *needed) {
  return deliver([&] { return explain_text(std::string_view(json, len)); }, out, room, needed);
}

extern "C" int kvpay_pg_explain_values(const kvpay_pg_value *values, const kvpay_pg_text *id,
                                       char *out, size_t room, size_t *needed) {
  return deliver(
      [&] {
        ClaimRow row;
        // A null id means no identifier, while an id of length 0 is kept as an empty one.
        row.has_id = id != nullptr;
        if (id != nullptr) row.id.assign(id->data, id->len);
        row.error = kvpay_pg::place_claim(values, row.records);
        return row.error.empty() ? explained(row) : priced_row(row, nullptr);
      },
      out, room, needed);
}

extern "C" int kvpay_pg_explain_parts(const kvpay_pg_value *values, const kvpay_pg_text *id,
                                      kvpay_pg_explanation *out) {
  // PartsInto adds to these counts, so a second call with larger buffers must start from 0 again.
  out->part_count = 0;
  out->byte_count = 0;
  kvpay_pg::clear_priced(out->result);
  return kvpay_pg::guarded(out->result, [&] {
    ClaimRow row;
    row.has_id = id != nullptr;
    if (id != nullptr) row.id.assign(id->data, id->len);
    if (const std::string problem = kvpay_pg::place_claim(values, row.records); !problem.empty()) {
      kvpay_pg::copy_error(out->result, problem);
      // Returns 0 with read still 0 from clear_priced: the claim was refused, which differs from
      // the -1 of an exception.
      return 0;
    }
    const Explaining explaining(row);
    // The result part carries no figures, so a reader takes them from out->result. If making the
    // parts throws afterwards, guarded sets read back to 0.
    kvpay_pg::put_figures(explaining.call, out->result);
    PartsInto into(*out);
    kvpay::cli::explanation_parts(explaining.e, into);
    return 0;
  });
}
