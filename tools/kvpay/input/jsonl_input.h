// Claim rows in JSON Lines: one object per line whose keys are the claim
// columns. Numbers may be JSON numbers or strings; codes a JSON array of
// strings or one string with ';' between codes; null is the same as absent.
// Rows of other columns are read the same way, given their ColumnSet.
#pragma once

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "common/pricing.h"
#include "input/input_row.h"

namespace kvpay::cli {

// Holds a JSON parser, so one reader serves one thread.
class JsonlReader {
 public:
  explicit JsonlReader(const ColumnSet& columns = claim_columns());

  // Fills row from one line. Returns "" or the problem. Text after a whole
  // object is refused as such, and the object's id is kept.
  std::string to_row(std::string_view line, InputRow& row);

  // For claim columns: one line straight into records, with has_id and id
  // set as to_row sets them. The checks, their order and the messages are
  // those of to_row followed by to_records (convert.h), without a string per
  // value. Returns "" or the problem.
  std::string to_records(std::string_view line, ClaimRecords& records, bool& has_id,
                         std::string& id);

 private:
  // Reads the object of line: sets has_id and id from the key "id" and
  // calls take(column, value) for the key of every other column, which
  // returns "" or the problem of the value's form. Returns "" or the first
  // problem of the row's form: in the order of the keys, then the unknown
  // keys, then text after the object.
  template <class Take>
  std::string each_value(std::string_view line, bool& has_id, std::string& id, Take&& take);

  // Reads the line when it has the plain form that nearly every line has,
  // without the parser: one object whose keys are columns or the id, each
  // once and written without escapes, whose values are strings of printable
  // ASCII without escapes, numbers, null or lists of such strings, followed
  // by blanks only. Sets has_id and id, calls place(column, value) for the
  // value of every other key as each_value's take reads it, and returns
  // true. Returns false for any other line, which each_value reads from the
  // start: such a line may have a problem of form, which the parser words.
  template <class Place>
  bool read_plain(std::string_view line, bool& has_id, std::string& id, Place&& place);

  // Copies line into padded_, followed by the parser's padding.
  void pad(std::string_view line);

  // A column's name followed by its closing quote, as a key is written
  // without escapes, compared as four words of which the first `size`
  // bytes count.
  struct Key {
    static constexpr std::size_t kBytes = 32;
    std::uint64_t words[kBytes / 8] = {};
    std::uint64_t masks[kBytes / 8] = {};
    std::string text;  // the name and the quote, for a name too long for the words
    bool matches(const char* raw) const;
  };

  // The column whose name key is, as written between its quotes, or the id
  // (index columns_->size()); -1 for any other key, and for a key written
  // with escapes. after is the column of the key before (columns_->size() + 1
  // for the first key): the two columns that followed it last are tried
  // first, then the one after it in column order, then all. Rows that name
  // their columns in one order, some left out, find nearly each at once.
  // raw: the first byte of the key, within padded_.
  int column_of(const char* raw, int after);
  // The search of column_of when the column expected is not the key's.
  int search_column(const char* raw, int after);

  const ColumnSet* columns_;
  std::vector<Key> keys_;  // per column, and last the id
  // Per column, the id, and the start: the columns of the next key, the
  // last found by search_column first.
  using Follows = std::array<int, 2>;
  std::vector<Follows> follows_;
  simdjson::ondemand::parser parser_;
  std::string padded_;                   // the line followed by the parser's padding
  std::vector<bool> seen_;               // per column, and last the id: the keys of this row
  std::vector<std::string_view> items_;  // of the array being read
};

}  // namespace kvpay::cli
