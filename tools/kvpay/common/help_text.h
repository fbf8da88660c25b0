// Help texts that more than one command shows: the formats, the columns (from
// the layout description) and the versions.
#pragma once

#include <string>
#include <string_view>

namespace kvpay::cli {

// The three formats and how one is chosen, one paragraph.
std::string_view formats_help();

// The claim and output columns, as the layout description names them.
std::string columns_help();

// What a command's --help shows after its options: a blank line, the
// formats, the columns when asked for, then footer.
std::string command_help(std::string_view footer, bool with_columns);

// "kvpay VERSION\nlibrary VERSION, calculation version VERSION"
std::string version_text();

}  // namespace kvpay::cli
