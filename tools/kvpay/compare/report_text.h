// Pieces of the text reports of compare and diff: columns padded to a
// width, a count on its line, and values as the reports show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <vector>

#include "compare/compare_render.h"
#include "compare/compare_rows.h"

namespace kvpay::cli {

std::string pad(std::string s, std::size_t width);
std::string pad_left(const std::string& s, std::size_t width);
// The label, and n right-aligned after it.
std::string count_line(const std::string& label, std::uint64_t n);
// "(3 of 12)".
std::string of_total(std::size_t shown, std::uint64_t total);
// A value of the column: a number as it is, anything else quoted.
std::string shown_text(const ComparedColumn& column, const std::string& bytes);
// The width of the field column: the longest compared column's name and 2.
std::size_t field_name_width();
// A list of rows of file whose key has no partner, under title: "" when
// none is shown.
std::string unpaired_rows(const std::string& title, const std::vector<UnpairedRow>& rows,
                          std::uint64_t total, const std::string& file, const std::string& key);

// The lines of --fields and --tolerance, when given: "Fields  ..." and
// "Within  ...".
std::string chosen_settings_lines(const CompareSettings* settings);
// Per field, the rows in which it differs by no more than the tolerance and
// the largest of those differences (its column headed largest), under
// "WHAT within the tolerance of ..."; "" when there are none.
std::string within_table(const CompareOutcome& o, std::size_t name_width, const std::string& what,
                         const std::string& largest);

}  // namespace kvpay::cli
