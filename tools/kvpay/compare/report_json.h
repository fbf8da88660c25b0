// Pieces of the JSON reports of compare and diff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/compare_render.h"

namespace kvpay::cli {

// "name":
void json_key(std::string& out, const char* name);
// "name":n
void json_number(std::string& out, const char* name, std::uint64_t n);
// "name":{"first_name":first,"second_name":second}
void json_pair(std::string& out, const char* name, const char* first_name, std::uint64_t first,
               const char* second_name, std::uint64_t second);

// What --fields and --tolerance add, when given: "fields_compared", then
// "tolerance", "within_tolerance" and "fields_within_tolerance" (each with
// its largest difference as the member named largest), each followed by
// ",\n  ".
void chosen_settings_members(std::string& out, const CompareOutcome& o, const char* largest);

// "fields": per field that differs, its rows and, for a digit field, the
// largest difference as the member named largest and, unless net is null,
// the sum of this - other as the member named net.
void field_tallies(std::string& out, const CompareReport& r, const char* largest, const char* net);

// "field", then both values of a field that differs as strings, the other
// side's as the member named other_name and this side's as this_name.
void field_difference_members(std::string& out, const FieldDifference& d, const char* other_name,
                              const char* this_name);

// "id": the row's id as shown, or null when it has none.
void id_member(std::string& out, bool has_id, const std::string& id);

// ",\n  " then "name": the rows found on one side only, each with its
// row number, its id and its line as the member named line_name.
void unpaired_rows(std::string& out, const char* name, const std::vector<UnpairedRow>& rows,
                   const char* line_name);

// An array of objects written one a line: open() before the members of
// each object, close() after the last (just "]" when none was opened).
class ObjectList {
 public:
  explicit ObjectList(std::string& out) : out_(out) { out_ += '['; }
  void open() {
    out_ += any_ ? ",\n    {" : "\n    {";
    any_ = true;
  }
  void close() { out_ += any_ ? "\n  ]" : "]"; }

 private:
  std::string& out_;
  bool any_ = false;
};

}  // namespace kvpay::cli
