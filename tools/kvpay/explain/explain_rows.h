// The explanations of the claims explain was asked for, with the changes of
// --set made to each, as the one text the command writes.
#pragma once

#include <string>

#include "explain/explain_command.h"
#include "explain/row_selection.h"

namespace kvpay::cli {

// The rows of selection that were found, explained in order: texts one
// after the other with a blank line between them, or JSON documents (an
// array of them when more than one row was asked for). A row that cannot be
// read gets its message on stderr and sets status to 1.
std::string explain_rows(const ExplainOptions& options, const Selection& selection,
                         const std::string& input_name, int& status);

// The explanation of a claim of blanks with the changes made.
std::string explain_blanks(const ExplainOptions& options);

}  // namespace kvpay::cli
