#include "input/jsonl_input.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/messages.h"
#include "input/convert.h"
#include "input/plain_values.h"

namespace kvpay::cli {
namespace {

using simdjson::ondemand::json_type;

std::string invalid(simdjson::error_code e) {
  return std::string("invalid JSON (") + simdjson::error_message(e) + ")";
}

constexpr std::string_view kTextAfter = "text follows the JSON object";

// Just past the closing brace of the object that starts the line, or npos
// when the line does not start with an object that closes.
std::size_t object_end(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line[i] != '{') return std::string_view::npos;
  int depth = 0;
  bool in_string = false, escaped = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A value of the object as read: a string (unescaped), a number (as
// written), a list of strings (held by the caller), or absent for null.
struct ReadValue {
  InputValue::Kind kind = InputValue::Kind::absent;
  std::string_view text;
};

// The bytes of the plain form (JsonlReader::read_plain), by what they may be.
enum PlainByte : std::uint8_t { kInString = 1, kInNumber = 2, kBlank = 4 };
struct PlainBytes {
  std::uint8_t of[256] = {};
  constexpr PlainBytes() {
    // Printable ASCII but the quote and the backslash.
    for (int c = 0x20; c < 0x7f; ++c)
      if (c != '"' && c != '\\') of[c] |= kInString;
    for (char c : std::string_view("0123456789+-.eE"))
      of[static_cast<unsigned char>(c)] |= kInNumber;
    for (char c : std::string_view(" \t\n\r")) of[static_cast<unsigned char>(c)] |= kBlank;
  }
  bool is(char c, PlainByte what) const { return (of[static_cast<unsigned char>(c)] & what) != 0; }
};
constexpr PlainBytes kPlain;

// The scans of the plain form stop at the zero byte that follows the line.
const char* skip_blanks(const char* p) {
  while (kPlain.is(*p, kBlank)) ++p;
  return p;
}

// Moves p past the blanks at it and the byte c after them; false, p past
// the blanks, when c is not there. (Blanks are rare: c is looked for first.)
bool pass(const char*& p, char c) {
  if (*p != c) {
    p = skip_blanks(p);
    if (*p != c) return false;
  }
  ++p;
  return true;
}

// The string whose opening quote is at p, when it has the plain form: its
// text, and p moved past its closing quote.
bool plain_string(const char*& p, std::string_view& text) {
  const char* const from = p + 1;
  const char* q = from;
  while (kPlain.is(*q, kInString)) ++q;
  if (*q != '"') return false;
  text = std::string_view(from, static_cast<std::size_t>(q - from));
  p = q + 1;
  return true;
}

// The value at p or after the blanks at p, when it has the plain form, as
// read_value reads it: a number as the text up to the blank or comma after
// it, null as absent. Moves p past it.
bool plain_value(const char*& p, ReadValue& v, std::vector<std::string_view>& items) {
  // A string and a number, the usual values, before the switch over the
  // others.
  if (*p == '"') {
    v.kind = InputValue::Kind::text;
    return plain_string(p, v.text);
  }
  if (*p == '-' || (*p >= '0' && *p <= '9')) {
    v.kind = InputValue::Kind::number;
    const char* const from = p;
    while (kPlain.is(*p, kInNumber)) ++p;
    v.text = std::string_view(from, static_cast<std::size_t>(p - from));
    return true;
  }
  switch (*p) {
    case 'n':
      if (std::memcmp(p, "null", 4) != 0) return false;  // the padding follows the line
      v.kind = InputValue::Kind::absent;
      p += 4;
      return true;
    case '[':
      v.kind = InputValue::Kind::list;
      items.clear();
      p = skip_blanks(p + 1);
      if (*p == ']') {
        ++p;
        return true;
      }
      for (;;) {
        std::string_view item;
        if (*p != '"' || !plain_string(p, item)) return false;
        items.push_back(item);
        p = skip_blanks(p);
        if (*p == ']') {
          ++p;
          return true;
        }
        if (*p != ',') return false;
        p = skip_blanks(p + 1);
      }
    default:
      if (!kPlain.is(*p, kBlank)) return false;
      p = skip_blanks(p);
      return plain_value(p, v, items);
  }
}

// One value of the object into v, the items of a list into items; returns ""
// or the problem. The texts are those of the parser, valid until its next
// line.
std::string read_value(simdjson::ondemand::value value, ReadValue& v,
                       std::vector<std::string_view>& items) {
  json_type type;
  if (auto e = value.type().get(type)) return invalid(e);
  switch (type) {
    case json_type::null:
      v.kind = InputValue::Kind::absent;
      return {};
    case json_type::string:
      v.kind = InputValue::Kind::text;
      if (auto e = value.get_string().get(v.text)) return invalid(e);
      return {};
    case json_type::number:
      v.kind = InputValue::Kind::number;
      v.text = trim_right(value.raw_json_token());
      return {};
    case json_type::array: {
      simdjson::ondemand::array array;
      if (auto e = value.get_array().get(array)) return invalid(e);
      v.kind = InputValue::Kind::list;
      items.clear();
      for (auto element : array) {
        simdjson::ondemand::value item;
        if (auto e = std::move(element).get(item)) return invalid(e);
        json_type item_type;
        if (auto e = item.type().get(item_type)) return invalid(e);
        if (item_type != json_type::string) return "expected a list of strings";
        std::string_view s;
        if (auto e = item.get_string().get(s)) return invalid(e);
        items.push_back(s);
      }
      return {};
    }
    case json_type::boolean:
      return "expected a string or a number, not true or false";
    case json_type::object:
      return "expected a string or a number, not an object";
  }
  return "expected a string or a number";
}

// The value of the key "id", known to be a string, a number (as written)
// or null (none).
std::string read_id(simdjson::ondemand::value value, bool& has_id, std::string& id,
                    std::vector<std::string_view>& items) {
  ReadValue v;
  std::string problem = read_value(value, v, items);
  if (!problem.empty()) return problem;
  has_id = v.kind != InputValue::Kind::absent;
  id.assign(v.text);
  return {};
}

// parse(text) reads a line and returns "" or the problem of its form. When
// the line is refused and holds a whole object with text after it, the
// object alone is read again for its id (and its own problems, which come
// first), and the row refused for the text.
template <class Parse>
std::string refuse_text_after(std::string_view line, Parse&& parse) {
  std::string problem = parse(line);
  if (problem.empty()) return problem;
  const std::size_t end = object_end(line);
  if (end == std::string_view::npos || trim(line.substr(end)).empty()) return problem;
  problem = parse(line.substr(0, end));
  return problem.empty() ? std::string(kTextAfter) : problem;
}

}  // namespace

inline bool JsonlReader::Key::matches(const char* raw) const {
  // The key's bytes are followed by its closing quote and the line by the
  // parser's padding, longer than kBytes: the words read stay in the buffer.
  const auto differ = [&](std::size_t w) {
    std::uint64_t word;
    std::memcpy(&word, raw + 8 * w, 8);
    return (word ^ words[w]) & masks[w];
  };
  // Only the words that hold the key's bytes: a short key, as most are,
  // asks for its size once.
  const std::size_t size = text.size();
  std::uint64_t differs = differ(0);
  if (size > 8) {
    differs |= differ(1);
    if (size > 16) {
      if (size > kBytes) return std::memcmp(raw, text.data(), size) == 0;
      differs |= differ(2);
      if (size > 24) differs |= differ(3);
    }
  }
  return differs == 0;
}

JsonlReader::JsonlReader(const ColumnSet& columns) : columns_(&columns) {
  const auto key_of = [](std::string_view name) {
    Key key;
    key.text = std::string(name) + '"';
    if (key.text.size() <= Key::kBytes) {
      char bytes[Key::kBytes] = {}, masks[Key::kBytes] = {};
      std::memcpy(bytes, key.text.data(), key.text.size());
      std::memset(masks, 0xff, key.text.size());
      std::memcpy(key.words, bytes, Key::kBytes);
      std::memcpy(key.masks, masks, Key::kBytes);
    }
    return key;
  };
  for (std::size_t i = 0; i < columns.size(); ++i) keys_.push_back(key_of(columns.name(i)));
  keys_.push_back(key_of(kIdColumn));
  follows_.assign(keys_.size() + 1, Follows{0, 0});
}

int JsonlReader::search_column(const char* raw, int after) {
  const int n = static_cast<int>(keys_.size());
  for (int k = 0, i = after + 1; k < n; ++k, ++i) {
    if (i >= n) i = 0;
    if (keys_[static_cast<std::size_t>(i)].matches(raw)) {
      Follows& follows = follows_[static_cast<std::size_t>(after)];
      follows[1] = follows[0];
      follows[0] = i;
      return i;
    }
  }
  return -1;
}

// Called for every key: the column expected is tried here, the search is
// out of line.
inline int JsonlReader::column_of(const char* raw, int after) {
  const Follows& follows = follows_[static_cast<std::size_t>(after)];
  if (keys_[static_cast<std::size_t>(follows[0])].matches(raw)) return follows[0];
  if (keys_[static_cast<std::size_t>(follows[1])].matches(raw)) return follows[1];
  return search_column(raw, after);
}

// The values of a line read in its padded copy are placed by blocks that
// read past their end (plain_values.h): the padding holds those bytes.
static_assert(simdjson::SIMDJSON_PADDING >= kPlainReadAhead);

inline void JsonlReader::pad(std::string_view line) {
  padded_.resize(line.size() + simdjson::SIMDJSON_PADDING);
  if (!line.empty()) std::memcpy(padded_.data(), line.data(), line.size());
  std::memset(padded_.data() + line.size(), ' ', simdjson::SIMDJSON_PADDING);
}

template <class Place>
bool JsonlReader::read_plain(std::string_view line, bool& has_id, std::string& id, Place&& place) {
  has_id = false;
  id.clear();
  pad(line);
  const char* const end = padded_.data() + line.size();
  padded_[line.size()] = '\0';  // stops every scan at the end of the line
  const int columns = static_cast<int>(columns_->size());
  if (keys_.size() > 64) return false;  // the keys seen are bits of one word
  // A key that comes twice is rare: it is found at the end, as fewer keys
  // seen than read, and the line is then read by the parser from the start
  // (which places every value again, into records cleared first).
  std::uint64_t seen = 0;
  int keys = 0;
  const char* p = padded_.data();
  if (!pass(p, '{')) return false;
  p = skip_blanks(p);
  if (*p != '}') {
    for (int after = columns + 1;;) {
      // The key matches a column's name followed by its quote, which cannot
      // be the zero byte: the key lies within the line.
      if (!pass(p, '"')) return false;
      const int index = column_of(p, after);
      if (index < 0) return false;
      seen |= std::uint64_t{1} << index;
      ++keys;
      after = index;
      p += keys_[static_cast<std::size_t>(index)].text.size();
      if (!pass(p, ':')) return false;
      ReadValue v;
      if (!plain_value(p, v, items_)) return false;
      if (index == columns) {
        if (v.kind == InputValue::Kind::list) return false;
        has_id = v.kind != InputValue::Kind::absent;
        id.assign(v.text);
      } else {
        place(static_cast<std::size_t>(index), v);
      }
      if (!pass(p, ',')) break;
    }
  }
  return pass(p, '}') && skip_blanks(p) == end && std::popcount(seen) == keys;
}

template <class Take>
std::string JsonlReader::each_value(std::string_view line, bool& has_id, std::string& id,
                                    Take&& take) {
  has_id = false;
  id.clear();
  pad(line);

  simdjson::ondemand::document doc;
  if (auto e = parser_.iterate(padded_.data(), line.size(), padded_.size()).get(doc))
    return invalid(e);
  simdjson::ondemand::object object;
  json_type type;
  if (auto e = doc.type().get(type)) return invalid(e);
  if (type != json_type::object) return "expected a JSON object";
  if (auto e = doc.get_object().get(object)) return invalid(e);

  const int columns = static_cast<int>(columns_->size());
  std::vector<bool>& seen = seen_;
  seen.assign(static_cast<std::size_t>(columns) + 1, false);
  std::string unknown;
  int next = 0;             // the column after the last key's, tried first
  int after = columns + 1;  // the column of the last key found by column_of
  for (auto member : object) {
    simdjson::ondemand::field field;
    if (auto e = std::move(member).get(field)) return invalid(e);
    int index = column_of(field.key().raw(), after);
    if (index >= 0) after = index;
    std::string_view key;
    if (index >= 0) {
      key = index == columns ? kIdColumn : columns_->name(static_cast<std::size_t>(index));
    } else {
      // A key written with escapes, or no column's.
      if (auto e = field.unescaped_key().get(key)) return invalid(e);
      index = key == kIdColumn ? columns : columns_->index(key, next);
    }
    const bool is_id = index == columns;
    if (!is_id && index >= 0) next = index + 1;
    if (index < 0) {
      if (!unknown.empty()) unknown += ", ";
      unknown += quoted(key);
      continue;  // the value is skipped; the row is refused below
    }
    if (seen[static_cast<std::size_t>(index)]) return "key " + quoted(key) + " appears twice";
    seen[static_cast<std::size_t>(index)] = true;
    if (is_id) {
      json_type type;
      if (auto e = field.value().type().get(type)) return invalid(e);
      if (type == json_type::array || type == json_type::object || type == json_type::boolean)
        return "id: expected a string or a number";
      std::string p = read_id(field.value(), has_id, id, items_);
      if (!p.empty()) return "id: " + p;
      continue;
    }
    std::string p = take(static_cast<std::size_t>(index), field.value());
    if (!p.empty()) return std::string(key) + ": " + p;
  }
  if (!unknown.empty()) return "unknown key: " + unknown;
  // Nothing may follow the object on its line.
  const char* rest = nullptr;
  if (doc.current_location().get(rest) == simdjson::SUCCESS && rest != nullptr) {
    const char* end = padded_.data() + line.size();
    if (rest < end &&
        !trim_right(std::string_view(rest, static_cast<std::size_t>(end - rest))).empty())
      return std::string(kTextAfter);
  }
  return {};
}

std::string JsonlReader::to_row(std::string_view line, InputRow& row) {
  return refuse_text_after(line, [&](std::string_view text) {
    row.reset(columns_->size());
    return each_value(text, row.has_id, row.id,
                      [&](std::size_t column, simdjson::ondemand::value value) {
                        ReadValue v;
                        std::string problem = read_value(value, v, items_);
                        if (!problem.empty()) return problem;
                        InputValue& out = row.values[column];
                        out.kind = v.kind;
                        out.text.assign(v.text);
                        if (v.kind == InputValue::Kind::list)
                          for (std::string_view item : items_) out.items.emplace_back(item);
                        return problem;
                      });
  });
}

std::string JsonlReader::to_records(std::string_view line, ClaimRecords& records, bool& has_id,
                                    std::string& id) {
  const std::vector<FieldPlacer>& placers = input_placers();
  FirstProblem placed;
  FieldPlacer::Bases bases;
  FieldPlacer::bases_of(records, bases);
  // padded: the value's text lies in the line's padded copy, followed by
  // readable bytes, and is printable ASCII (read_plain's strings and
  // numbers), so that its usual form is placed where it stands.
  const auto place = [&](std::size_t column, const ReadValue& v, bool padded)
      __attribute__((always_inline)) {
    // (A field after one with a problem is placed too: the row is refused
    // anyway, and a good row is spared the test at every value.)
    const FieldPlacer& placer = placers[column];
    char* dest = placer.dest(bases);
    switch (v.kind) {
      case InputValue::Kind::absent:
        break;
      case InputValue::Kind::text:
        if (padded && put_plain_padded(placer, v.text, dest, true)) break;
        placed.offer(placer.input(), placer.put(v.text, dest));
        break;
      case InputValue::Kind::number:
        // (A number is never empty: put_plain_padded's test of its rule,
        // made here, leads straight to the decimal.)
        if (padded && placer.rule() == FieldPlacer::Rule::digits &&
            place_plain_decimal(v.text.data(), v.text.size(), placer.field(), dest))
          break;
        placed.offer(placer.input(), placer.put_number(v.text, dest));
        break;
      case InputValue::Kind::list:
        // (read_plain's items are printable ASCII in the padded copy.)
        if (padded && placer.rule() == FieldPlacer::Rule::codes) {
          const std::size_t width = static_cast<std::size_t>(entry_width(placer.field()));
          if (width <= 16 &&
              place_plain_code_items(items_, width,
                                     static_cast<std::size_t>(placer.field().entries), dest))
            break;
        }
        placed.offer(placer.input(), placer.put_list(items_, dest));
        break;
    }
  };
  records.clear();
  if (read_plain(line, has_id, id,
                 [&](std::size_t column, const ReadValue& v) { place(column, v, true); }))
    return placed.message();
  std::string problem = refuse_text_after(line, [&](std::string_view text) {
    records.clear();
    placed = FirstProblem();
    return each_value(text, has_id, id, [&](std::size_t column, simdjson::ondemand::value value) {
      ReadValue v;
      std::string form = read_value(value, v, items_);
      if (form.empty()) place(column, v, false);
      return form;
    });
  });
  return problem.empty() ? placed.message() : problem;
}

}  // namespace kvpay::cli
