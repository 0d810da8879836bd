#pragma once
// Reading the command line into Options.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/options.h"

namespace boxel {

// A usage error: one line naming the option and what is wrong with it.
struct UsageError {
  std::string message;
};

// Reads the arguments (argv[0] is the program's name). `--keys @FILE` reads FILE (or, for
// @-, standard input) here.
std::variant<Options, UsageError> parseCommandLine(int argc, const char* const* argv);
// Parses HH:MM:SS.CC.
std::optional<TimeOfDay> parseTimeOfDay(const std::string& text);
// Parses an X window id: decimal digits, or 0x and hexadecimal digits; 1 to 0xFFFFFFFF.
std::optional<unsigned long> parseWindowId(std::string_view text);

}  // namespace boxel
