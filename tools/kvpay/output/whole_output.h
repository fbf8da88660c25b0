// Writing the whole output of a command that builds it first (an
// explanation, a list, a document) to a file given with -o or to standard
// output, with the sink's rules: a file is replaced only once all of it is
// written, and a reader that goes away ends the output quietly.
#pragma once

#include <string>
#include <string_view>

namespace kvpay::cli {

// Returns 0, or 2 after a message on stderr when the output cannot be
// opened or written.
int write_whole_output(const std::string& path, std::string_view text);

}  // namespace kvpay::cli
