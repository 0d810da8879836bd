#pragma once
// Reading the command line into Options.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/command_line_files.h"
#include "app/options.h"

namespace boxel {

// A usage error: one line naming the option and what is wrong with it.
struct UsageError {
  std::string message;
};

enum class OptionId {
  Window,
  Scale,
  FrameRate,
  ShowFps,
  Mute,
  Wav,
  Headless,
  TimeOfDay,
  Keys,
  RecordKeys,
  StartRow,
  Frames,
  Screenshot,
  ScreenshotSize,
  Gif,
  GifEvery,
  GifSize,
  WindowId,
  Root,
  Overlay,
  Help,
  Version
};

// One option of the command line. The table of them is what the reader knows, what the usage
// text must list, and (onPage) what the browser page takes as a parameter of its address.
struct OptionInfo {
  std::string_view name;  // with its dashes: "--frame-rate"
  OptionId id;
  bool takesValue;
  bool onPage;  // a page parameter, named without the dashes (a page has no files or windows)
};

std::span<const OptionInfo> commandLineOptions();

// Reads the arguments (argv[0] is the program's name). `--keys @FILE` has FILE (or, for @-,
// standard input) read through `files`, which also tells whether two outputs are one file.
std::variant<Options, UsageError> parseCommandLine(int argc, const char* const* argv, const CommandLineFiles& files);
// Parses HH:MM:SS.CC.
std::optional<TimeOfDay> parseTimeOfDay(const std::string& text);
// Parses an X window id: decimal digits, or 0x and hexadecimal digits; 1 to 0xFFFFFFFF.
std::optional<unsigned long> parseWindowId(std::string_view text);

}  // namespace boxel
