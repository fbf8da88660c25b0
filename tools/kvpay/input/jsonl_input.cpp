#include "input/jsonl_input.h"

#include <cstring>
#include <vector>

#include "common/decimal_text.h"
#include "common/layout_view.h"
#include "common/messages.h"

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

// One value of the object into v; returns "" or the problem.
std::string read_value(simdjson::ondemand::value value, InputValue& v) {
  json_type type;
  if (auto e = value.type().get(type)) return invalid(e);
  switch (type) {
    case json_type::null:
      v.kind = InputValue::Kind::absent;
      return {};
    case json_type::string: {
      std::string_view s;
      if (auto e = value.get_string().get(s)) return invalid(e);
      v.kind = InputValue::Kind::text;
      v.text.assign(s);
      return {};
    }
    case json_type::number: {
      const std::string_view raw = value.raw_json_token();
      v.kind = InputValue::Kind::number;
      v.text.assign(trim_right(raw));
      return {};
    }
    case json_type::array: {
      simdjson::ondemand::array array;
      if (auto e = value.get_array().get(array)) return invalid(e);
      v.kind = InputValue::Kind::list;
      for (auto element : array) {
        simdjson::ondemand::value item;
        if (auto e = std::move(element).get(item)) return invalid(e);
        json_type item_type;
        if (auto e = item.type().get(item_type)) return invalid(e);
        if (item_type != json_type::string) return "expected a list of strings";
        std::string_view s;
        if (auto e = item.get_string().get(s)) return invalid(e);
        v.items.emplace_back(s);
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

}  // namespace

std::string JsonlReader::to_row(std::string_view line, InputRow& row) {
  std::string problem = parse(line, row);
  if (problem.empty()) return problem;
  // A whole object with text after it: the object is read for its id (and
  // its own problems, which come first), and the row refused for the text.
  const std::size_t end = object_end(line);
  if (end == std::string_view::npos || trim(line.substr(end)).empty()) return problem;
  problem = parse(line.substr(0, end), row);
  return problem.empty() ? std::string(kTextAfter) : problem;
}

std::string JsonlReader::parse(std::string_view line, InputRow& row) {
  row.reset(columns_->size());
  padded_.resize(line.size() + simdjson::SIMDJSON_PADDING);
  if (!line.empty()) std::memcpy(padded_.data(), line.data(), line.size());
  std::memset(padded_.data() + line.size(), ' ', simdjson::SIMDJSON_PADDING);

  simdjson::ondemand::document doc;
  if (auto e = parser_.iterate(padded_.data(), line.size(), padded_.size()).get(doc))
    return invalid(e);
  simdjson::ondemand::object object;
  json_type type;
  if (auto e = doc.type().get(type)) return invalid(e);
  if (type != json_type::object) return "expected a JSON object";
  if (auto e = doc.get_object().get(object)) return invalid(e);

  const std::size_t columns = columns_->size();
  std::vector<bool>& seen = seen_;
  seen.assign(columns + 1, false);
  std::string unknown;
  int next = 0;  // the column after the last key's, tried first
  for (auto member : object) {
    simdjson::ondemand::field field;
    if (auto e = std::move(member).get(field)) return invalid(e);
    std::string_view key;
    if (auto e = field.unescaped_key().get(key)) return invalid(e);
    const bool is_id = key == kIdColumn;
    const int index = is_id ? static_cast<int>(columns) : columns_->index(key, next);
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
      InputValue id;
      std::string p = read_value(field.value(), id);
      if (!p.empty()) return "id: " + p;
      row.has_id = id.kind != InputValue::Kind::absent;
      row.id = id.text;
      continue;
    }
    std::string p = read_value(field.value(), row.values[static_cast<std::size_t>(index)]);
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

}  // namespace kvpay::cli
