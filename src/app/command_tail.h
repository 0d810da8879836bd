#pragma once
// The start option as the program reads it from the command line.

#include <string>
#include <string_view>

namespace boxel {

// Normalises the command-line tail (the tail arguments joined by single blanks): leading
// blanks (code 32 only) are skipped, a carriage return or NUL ends the text, the letters a to
// z become A to Z and everything else, trailing blanks included, is kept as it is.
std::string commandTail(std::string_view rawTail);

}  // namespace boxel
