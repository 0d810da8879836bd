// Reading the command line: options, the input script, the time of day and the tail.
//
// Everything here runs once before the run starts. Any fault becomes a UsageError whose
// message is a single line naming the option and what is wrong, so that main can print it
// after "boxel: " and exit with status 2 before anything is shown or played.

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <type_traits>

#include "app/options.h"
#include "base/key_record.h"

namespace boxel {

namespace {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------------------------
// Message text

// A value from the command line as it appears inside a message: in single quotes, with bytes
// that are not printable ASCII shown as '?' (a newline would break the one-line rule, and an
// escape sequence would reach the terminal), and cut short when it is long.
std::string quoted(std::string_view value) {
  constexpr std::size_t kMaxShown = 60;
  std::string text = "'";
  for (std::size_t i = 0; i < value.size() && i < kMaxShown; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    text += (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte) : '?';
  }
  if (value.size() > kMaxShown) text += "...";
  text += "'";
  return text;
}

// ---------------------------------------------------------------------------------------------
// Numbers

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number written only with the digits 0-9: no sign, no blanks, nothing after it.
// nullopt when it is not such a number or does not fit in 64 bits.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
  if (!allDigits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Parses a whole number of the option `name` within lo..hi, or says what is wrong with it.
std::variant<std::uint64_t, UsageError> parseBounded(std::string_view name, std::string_view text,
                                                     std::uint64_t lo, std::uint64_t hi) {
  const std::string prefix = std::string(name) + ": " + quoted(text);
  if (!allDigits(text)) return UsageError{prefix + " is not a whole number"};
  const auto value = parseUnsigned(text);
  if (!value || *value < lo || *value > hi) {
    return UsageError{prefix + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")"};
  }
  return *value;
}

// ---------------------------------------------------------------------------------------------
// The options

enum class OptionId {
  Window, Scale, FrameRate, ShowFps, Mute, Wav, Headless, TimeOfDay, Keys, Frames, Screenshot, ScreenshotSize, Gif, GifEvery,
  WindowId, Root, Help, Version
};

struct OptionInfo {
  std::string_view name;
  OptionId id;
  bool takesValue;
};

constexpr std::array kOptions = {
    OptionInfo{"--window", OptionId::Window, false},
    OptionInfo{"--scale", OptionId::Scale, true},
    OptionInfo{"--frame-rate", OptionId::FrameRate, true},
    OptionInfo{"--fps", OptionId::ShowFps, false},
    OptionInfo{"--mute", OptionId::Mute, false},
    OptionInfo{"--wav", OptionId::Wav, true},
    OptionInfo{"--headless", OptionId::Headless, false},
    OptionInfo{"--time-of-day", OptionId::TimeOfDay, true},
    OptionInfo{"--keys", OptionId::Keys, true},
    OptionInfo{"--frames", OptionId::Frames, true},
    OptionInfo{"--screenshot", OptionId::Screenshot, true},
    OptionInfo{"--screenshot-size", OptionId::ScreenshotSize, true},
    OptionInfo{"--gif", OptionId::Gif, true},
    OptionInfo{"--gif-every", OptionId::GifEvery, true},
    OptionInfo{"--window-id", OptionId::WindowId, true},
    OptionInfo{"--root", OptionId::Root, false},
    OptionInfo{"--help", OptionId::Help, false},
    OptionInfo{"--version", OptionId::Version, false},
};

const OptionInfo* findOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

constexpr int kMaxScale = 10;
constexpr int kMaxFrameRate = 100000;
constexpr std::uint64_t kMaxGifEvery = 1000000;
constexpr int kMinScreenshotSide = 16;
constexpr int kMaxScreenshotSide = 16384;

std::optional<UsageError> setNumber(std::string_view name, std::string_view value, std::uint64_t lo,
                                    std::uint64_t hi, auto& field) {
  auto parsed = parseBounded(name, value, lo, hi);
  if (auto* error = std::get_if<UsageError>(&parsed)) return *error;
  field = static_cast<std::remove_reference_t<decltype(field)>>(std::get<std::uint64_t>(parsed));
  return std::nullopt;
}

std::optional<UsageError> setPath(std::string_view name, std::string_view value, std::string& field) {
  // An empty path would read as "no file" to the rest of the program.
  if (value.empty()) return UsageError{std::string(name) + " needs a file name"};
  field = value;
  return std::nullopt;
}

// WxH, each side a whole number within the screenshot limits ("1920x1080").
std::optional<UsageError> setScreenshotSize(std::string_view name, std::string_view value,
                                            std::optional<ScreenshotSize>& field) {
  const std::size_t cross = value.find('x');
  const std::string_view width = value.substr(0, cross);
  const std::string_view height = cross == std::string_view::npos ? std::string_view{} : value.substr(cross + 1);
  if (!allDigits(width) || !allDigits(height)) {
    return UsageError{std::string(name) + ": " + quoted(value) + " is not WIDTHxHEIGHT (for example 1920x1080)"};
  }
  ScreenshotSize size;
  if (auto error = setNumber(std::string(name) + " width", width, kMinScreenshotSide, kMaxScreenshotSide, size.width))
    return error;
  if (auto error = setNumber(std::string(name) + " height", height, kMinScreenshotSide, kMaxScreenshotSide, size.height))
    return error;
  field = size;
  return std::nullopt;
}

// Applies one option with its value (empty for options that take none).
std::optional<UsageError> applyOption(const OptionInfo& option, std::string_view value, Options& options) {
  switch (option.id) {
    case OptionId::Window: options.window = true; return std::nullopt;
    case OptionId::Mute: options.mute = true; return std::nullopt;
    case OptionId::ShowFps: options.showFps = true; return std::nullopt;
    case OptionId::Headless: options.headless = true; return std::nullopt;
    case OptionId::Help: options.help = true; return std::nullopt;
    case OptionId::Version: options.version = true; return std::nullopt;
    case OptionId::Root: options.root = true; return std::nullopt;
    case OptionId::WindowId: {
      options.windowId = parseWindowId(value);
      if (options.windowId) return std::nullopt;
      return UsageError{std::string(option.name) + ": " + quoted(value) +
                        " is not a window id (decimal, or 0x and hexadecimal digits, 1 to 0xFFFFFFFF)"};
    }
    case OptionId::Scale: return setNumber(option.name, value, 1, kMaxScale, options.scale);
    case OptionId::FrameRate: return setNumber(option.name, value, 1, kMaxFrameRate, options.frameRate);
    case OptionId::Frames: {
      std::uint64_t frames = 0;
      if (auto error = setNumber(option.name, value, 0, std::numeric_limits<std::uint64_t>::max(), frames)) return error;
      options.frames = frames;
      return std::nullopt;
    }
    case OptionId::Wav: return setPath(option.name, value, options.wavPath);
    case OptionId::Screenshot: return setPath(option.name, value, options.screenshotPath);
    case OptionId::ScreenshotSize: return setScreenshotSize(option.name, value, options.screenshotSize);
    case OptionId::Gif: return setPath(option.name, value, options.gifPath);
    case OptionId::GifEvery: return setNumber(option.name, value, 1, kMaxGifEvery, options.gifEvery);
    case OptionId::TimeOfDay: {
      options.timeOfDay = parseTimeOfDay(std::string(value));
      if (options.timeOfDay) return std::nullopt;
      return UsageError{std::string(option.name) + ": " + quoted(value) +
                        " is not a time of day HH:MM:SS.CC (hours 00-23, minutes and seconds 00-59, hundredths 00-99)"};
    }
    case OptionId::Keys: {
      auto parsed = parseKeyScript(std::string(value));
      if (auto* error = std::get_if<UsageError>(&parsed)) return UsageError{std::string(option.name) + ": " + error->message};
      options.keys = std::move(std::get<std::vector<ScriptedKey>>(parsed));
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The input script

// A TIME of the script held exactly: the whole seconds and the digits after the point with
// trailing zeros dropped, so that equal times compare equal and no binary rounding creeps in.
struct ExactSeconds {
  std::uint64_t whole = 0;
  std::string_view fraction;

  friend bool operator<(const ExactSeconds& a, const ExactSeconds& b) {
    // Without trailing zeros, digit strings after the point order like the fractions they write.
    return a.whole != b.whole ? a.whole < b.whole : a.fraction < b.fraction;
  }
};

enum class TimeFault { None, Malformed, TooLarge };

// Digits, optionally a point and more digits: "0", "2", "12.5". No sign, exponent or blanks.
TimeFault parseSeconds(std::string_view text, ExactSeconds& seconds) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (!allDigits(whole)) return TimeFault::Malformed;
  if (point != std::string_view::npos && !allDigits(fraction)) return TimeFault::Malformed;
  const auto wholeValue = parseUnsigned(whole);
  if (!wholeValue) return TimeFault::TooLarge;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  seconds = {*wholeValue, fraction};
  return TimeFault::None;
}

// floor(seconds x 1193180), or nullopt when it does not fit in the clock.
std::optional<Clocks> momentOf(const ExactSeconds& seconds) {
  // floor(0.d1d2...dk x C): multiply the digit string by C from its last digit, long-hand; the
  // carry out of the first digit is the whole part of the product. Every carry stays below C.
  Clocks carry = 0;
  for (auto digit = seconds.fraction.rbegin(); digit != seconds.fraction.rend(); ++digit) {
    carry = (static_cast<Clocks>(*digit - '0') * kClocksPerSecond + carry) / 10;
  }
  if (seconds.whole > (std::numeric_limits<Clocks>::max() - carry) / kClocksPerSecond) return std::nullopt;
  return seconds.whole * kClocksPerSecond + carry;
}

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Esc", Key::character(27)},    NamedKey{"Enter", Key::character(13)},
    NamedKey{"Space", Key::character(32)},  NamedKey{"Tab", Key::character(9)},
    NamedKey{"Backspace", Key::character(8)}, NamedKey{"Comma", Key::character(44)},
    NamedKey{"Colon", Key::character(58)},  NamedKey{"F1", Key::extended(59)},
    NamedKey{"F2", Key::extended(60)},      NamedKey{"F3", Key::extended(61)},
    NamedKey{"F4", Key::extended(62)},      NamedKey{"F5", Key::extended(63)},
    NamedKey{"F6", Key::extended(64)},      NamedKey{"F7", Key::extended(65)},
    NamedKey{"F8", Key::extended(66)},      NamedKey{"F9", Key::extended(67)},
    NamedKey{"F10", Key::extended(68)},     NamedKey{"Up", Key::extended(72)},
    NamedKey{"Down", Key::extended(80)},    NamedKey{"Left", Key::extended(75)},
    NamedKey{"Right", Key::extended(77)},   NamedKey{"Home", Key::extended(71)},
    NamedKey{"End", Key::extended(79)},     NamedKey{"PgUp", Key::extended(73)},
    NamedKey{"PgDn", Key::extended(81)},    NamedKey{"Ins", Key::extended(82)},
    NamedKey{"Del", Key::extended(83)},     NamedKey{"Break", Key::breakKey()},
};

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A single printable character other than ',' and ':' stands for itself; anything longer is a
// key name in any case.
std::optional<Key> parseKeyName(std::string_view text) {
  if (text.size() == 1) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7F && byte != ',' && byte != ':') return Key::character(byte);
    return std::nullopt;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (equalIgnoringAsciiCase(text, named.name)) return named.key;
  }
  // CharN and ExtN: any key by its code, as a recording of typed keys writes those without names.
  return keyOfCodeName(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::variant<std::vector<ScriptedKey>, UsageError> parseKeyScript(const std::string& script) {
  std::vector<ScriptedKey> keys;
  if (script.empty()) return keys;  // an empty script types nothing

  const std::string_view text = script;
  ExactSeconds previous;
  std::size_t start = 0;
  for (int number = 1;; ++number) {
    const std::size_t comma = text.find(',', start);
    const std::string_view entry = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::string where = "entry " + std::to_string(number) + " " + quoted(entry);
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos) return UsageError{where + " is not TIME:KEY"};

    const std::string_view timeText = entry.substr(0, colon);
    const std::string_view keyText = entry.substr(colon + 1);
    ExactSeconds seconds;
    switch (parseSeconds(timeText, seconds)) {
      case TimeFault::Malformed: return UsageError{where + ": time " + quoted(timeText) + " is not a decimal number of seconds"};
      case TimeFault::TooLarge: return UsageError{where + ": time " + quoted(timeText) + " is too large"};
      case TimeFault::None: break;
    }
    const auto moment = momentOf(seconds);
    if (!moment) return UsageError{where + ": time " + quoted(timeText) + " is too large"};
    if (number > 1 && seconds < previous) {
      return UsageError{where + ": its time is earlier than that of entry " + std::to_string(number - 1)};
    }
    if (keyText.empty()) return UsageError{where + ": no key after ':'"};
    const auto key = parseKeyName(keyText);
    if (!key) return UsageError{where + ": " + quoted(keyText) + " is not a key"};

    keys.push_back({*moment, *key});
    previous = seconds;
    if (comma == std::string_view::npos) return keys;
    start = comma + 1;
  }
}

std::optional<TimeOfDay> parseTimeOfDay(const std::string& text) {
  // Exactly HH:MM:SS.CC, two digits in each part.
  constexpr std::string_view kShape = "00:00:00.00";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool wantDigit = kShape[i] == '0';
    const bool isDigit = text[i] >= '0' && text[i] <= '9';
    if (wantDigit ? !isDigit : text[i] != kShape[i]) return std::nullopt;
  }
  auto part = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  TimeOfDay time{part(0), part(3), part(6), part(9)};
  if (time.hours > 23 || time.minutes > 59 || time.seconds > 59) return std::nullopt;
  return time;
}

std::optional<unsigned long> parseWindowId(std::string_view text) {
  constexpr std::uint64_t kMaxWindowId = 0xFFFFFFFF;  // X resource ids are 32-bit
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  const bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  });
  if (!digitsOnly) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Id 0 is X's "no window".
  if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > kMaxWindowId)
    return std::nullopt;
  return static_cast<unsigned long>(value);
}

std::variant<Options, UsageError> parseCommandLine(int argc, const char* const* argv) {
  Options options;
  bool onlyTail = false;  // after a lone "--"
  bool tailStarted = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (onlyTail || !arg.starts_with("--")) {
      // One blank between tail arguments, an empty argument included, as a shell would have
      // passed the tail as one line.
      if (tailStarted) options.tail += ' ';
      options.tail += arg;
      tailStarted = true;
      continue;
    }
    if (arg == "--") {
      onlyTail = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const OptionInfo* option = findOption(name);
    if (!option) return UsageError{"unknown option " + quoted(name) + " (see --help)"};

    std::string_view value;
    if (equals != std::string_view::npos) {
      if (!option->takesValue) return UsageError{std::string(name) + " takes no value"};
      value = arg.substr(equals + 1);
    } else if (option->takesValue) {
      // The next argument is the value unless it is another option; a value that really does
      // begin with "--" can be given as --option=value.
      if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) {
        return UsageError{std::string(name) + " needs a value"};
      }
      value = argv[++i];
    }
    if (auto error = applyOption(*option, value, options)) return *error;
  }
  // Drawing into a window that already exists rules out making one, or having none.
  if (options.windowId || options.root) {
    const char* adopting = options.windowId ? "--window-id" : "--root";
    if (options.window) return UsageError{std::string(adopting) + " cannot be combined with --window"};
    if (options.headless) return UsageError{std::string(adopting) + " cannot be combined with --headless"};
  }
  return options;
}

const char* usageText() {
  return "Usage: boxel [OPTION...] [TAIL...]\n"
         "Draws mirrored rectangle outlines in shaded colour bands until Esc is pressed.\n"
         "\n"
         "Options (a value may also be given as --option=VALUE; when an option is given\n"
         "more than once, the last one counts):\n"
         "  --window                  draw in a window instead of full screen\n"
         "  --scale N                 with --window: window scale, N from 1 to 10\n"
         "                            (default: the largest that fits, at least 2)\n"
         "  --frame-rate N            frames per second at the starting speed, N from 1\n"
         "                            to 100000 (default 70)\n"
         "  --fps                     show the measured frames per second over the picture\n"
         "  --mute                    open no sound device; tones stay silent\n"
         "  --wav FILE                also write every tone played to FILE (WAVE, 16-bit\n"
         "                            mono, 48000 samples per second)\n"
         "  --headless                no window, terminal drawing or sound; the clock is\n"
         "                            virtual, so a run is exactly reproducible\n"
         "  --time-of-day HH:MM:SS.CC use this time of day instead of the local time\n"
         "                            (two digits in each part)\n"
         "  --keys SCRIPT             type keys at given moments: TIME:KEY,TIME:KEY,...\n"
         "                            TIME is seconds from start (0, 2, 12.5), never\n"
         "                            going back; KEY is one printable character other\n"
         "                            than ',' and ':', or one of Esc Enter Space Tab\n"
         "                            Backspace Comma Colon F1-F10 Up Down Left Right Home\n"
         "                            End PgUp PgDn Ins Del Break (any case). An empty\n"
         "                            SCRIPT types nothing\n"
         "  --frames N                end the run when frame N+1 is about to begin\n"
         "                            (N from 0 up)\n"
         "  --screenshot FILE         at the end, write the graphics screen to FILE (PNG)\n"
         "  --screenshot-size WxH     with --screenshot: a W x H colour picture instead\n"
         "                            (W and H from 16 to 16384), the screen shown 4:3\n"
         "                            with sharp pixels, bars in the background colour\n"
         "  --gif FILE                record the run to FILE as a looping animated GIF\n"
         "  --gif-every N             with --gif and --headless: a frame every N frames\n"
         "                            of the drawing, N from 1 to 1000000 (default 1)\n"
         "  --window-id ID            screensaver mode: draw into the existing X window ID\n"
         "                            (decimal, or 0x and hexadecimal digits)\n"
         "  --root                    screensaver mode: draw into the root window of the\n"
         "                            display, or into the window that XSCREENSAVER_WINDOW\n"
         "                            names when it is set\n"
         "  --help                    print this text and exit\n"
         "  --version                 print the version and exit\n"
         "\n"
         "Every other argument, and every argument after a lone --, forms the command\n"
         "tail, joined by single blanks. A tail of /P (either case) shows the palette\n"
         "test pattern after the title screen.\n"
         "\n"
         "Keys while drawing:\n"
         "  Space   clear to a new random background colour\n"
         "  Enter   pause until the next key\n"
         "  S       slow down (half speed)\n"
         "  F       speed up (double speed)\n"
         "  H       hold the picture: stop timed clearing\n"
         "  T       turn timed clearing back on\n"
         "  Esc     end the program\n"
         "Letters work in either case; any other key ends the current frame early.\n"
         "\n"
         "Screensaver mode (--window-id, --root, or XSCREENSAVER_WINDOW set in the\n"
         "environment without --window or --headless): the picture fills the window,\n"
         "4:3 with black bars, and follows its size; there is no sound (--wav still\n"
         "records); the title stands for 3 seconds, the tail is ignored, and SIGTERM\n"
         "ends the run, leaving the window to its owner.\n"
         "\n"
         "Exit status: 0 after a normal end, 1 when a screenshot or recording cannot be\n"
         "written, 2 for a usage error, 5 for a fatal error.\n";
}

}  // namespace boxel
