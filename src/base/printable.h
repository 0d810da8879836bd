#pragma once
// Text from the user (a file name, an option's value, an environment variable) as it may be
// shown inside a one-line message on a terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace boxel {

// The text as typed, except what would break the line or reach the terminal as a command:
// control bytes (below 0x20, 0x7F, and the C1 controls U+0080 to U+009F) and bytes that are
// not part of well-formed UTF-8 are written as \xNN. Characters outside ASCII stay as they are.
std::string printable(std::string_view text);

// printable(text) in single quotes, cut after maxCharacters characters (never inside one)
// with "..." after the closing quote when it is longer.
std::string quotedPrintable(std::string_view text, std::size_t maxCharacters = 60);

}  // namespace boxel
