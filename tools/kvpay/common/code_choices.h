// The codes a column takes that mean something to the calculation, each
// with its meaning in a few words, for the lists that show the columns to
// people (the service's column description, from which the web page offers
// them as choices). Data for people, kept apart from the layout: the
// library reads the bytes, and only these codes change what it does.
#pragma once

#include <span>
#include <string_view>

namespace kvpay::cli {

struct CodeChoice {
  std::string_view code;
  std::string_view meaning;
};

struct ColumnCodes {
  std::string_view column;
  // Whether any other code is a value of its own (a status, a region);
  // else another code acts as none of these or is refused.
  bool open;
  std::span<const CodeChoice> choices;
};

// The codes of a claim column, or null for a column without a list of codes.
const ColumnCodes* codes_of_column(std::string_view column);

}  // namespace kvpay::cli
