// One claim as the readers deliver it: the named values of a row, before
// they are placed into records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kvpay::cli {

struct InputValue {
  enum class Kind {
    absent,  // column missing, empty JSON key, or JSON null
    text,    // CSV field or JSON string
    number,  // JSON number, as written
    list,    // JSON array of strings
  };
  Kind kind = Kind::absent;
  std::string text;
  std::vector<std::string> items;

  void clear() {
    kind = Kind::absent;
    text.clear();
    items.clear();
  }
};

struct InputRow {
  bool has_id = false;
  std::string id;
  // One value per column: for a claim row, per input field, in the order of
  // layout().inputs.
  std::vector<InputValue> values;

  // Empties the row for reuse with one value per column, keeping its storage.
  void reset(std::size_t columns) {
    has_id = false;
    id.clear();
    values.resize(columns);
    for (InputValue& v : values) v.clear();
  }
};

}  // namespace kvpay::cli
