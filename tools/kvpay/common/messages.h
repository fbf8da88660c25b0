// Texts of the tool's messages: a row's problem with its place, and a value
// shown inside a message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kvpay::cli {

// "kvpay: NAME:LINE: problem\n"
std::string row_message(const std::string& name, std::uint64_t line, const std::string& problem);
// The same added to out.
void append_row_message(std::string& out, std::string_view name, std::uint64_t line,
                        std::string_view problem);

// " (did you mean 'price'?)" when one of choices is within two edits
// (a letter added, dropped, changed, or two swapped) of word, the nearest;
// else "".
std::string did_you_mean(std::string_view word, std::initializer_list<std::string_view> choices);
std::string did_you_mean(std::string_view word, const std::vector<std::string>& choices);

// A usage error as the tool says it: "kvpay COMMAND: problem", then the
// line "Try 'kvpay COMMAND --help'."; with command "" (before a command is
// known) "kvpay: problem" and "Try 'kvpay --help'.".
std::string usage_message(std::string_view command, std::string_view problem);

// A value for a message: quoted, at most 40 bytes of it (and so many
// characters whole). Printable ASCII and printable UTF-8 characters are
// shown as they are; control bytes, bytes that are no valid UTF-8, the
// quote and a backslash before an x as \xNN ("'\t'" for a backslash and
// a t, "'\x09'" for a tab).
// (Pass a string_view: for a std::string argument, lookup prefers std::quoted.)
std::string quoted(std::string_view value);

// True when text holds only what quoted() shows as it is: printable ASCII
// and printable UTF-8 characters (no control byte, no invalid UTF-8, none
// of the characters that move or hide what a terminal shows).
bool shown_as_it_is(std::string_view text);

}  // namespace kvpay::cli
