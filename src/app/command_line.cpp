// Reading the command line: options, their values and the tail.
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
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "base/decimal.h"
#include "base/key_script_text.h"
#include "base/near_miss.h"
#include "base/printable.h"

namespace boxel {

namespace {

using namespace std::string_view_literals;

// A value from the command line as it appears inside a message.
std::string quoted(std::string_view value) { return quotedPrintable(value); }

// ---------------------------------------------------------------------------------------------
// Numbers

// Parses a whole number of the option `name` within lo..hi, or says what is wrong with it.
std::variant<std::uint64_t, UsageError> parseBounded(std::string_view name, std::string_view text, std::uint64_t lo,
                                                     std::uint64_t hi) {
  const std::string prefix = std::string(name) + ": " + quoted(text);
  const std::string range = hi == std::numeric_limits<std::uint64_t>::max()
                                ? "of at least " + std::to_string(lo)
                                : "from " + std::to_string(lo) + " to " + std::to_string(hi);
  // "-1" is a whole number too, only not one the option takes: say what it takes.
  if (text.starts_with('-') && allDigits(text.substr(1)))
    return UsageError{std::string(name) + " wants a whole number " + range + ", not " + quoted(text)};
  if (!allDigits(text)) return UsageError{prefix + " is not a whole number"};
  const auto value = parseUnsigned(text);
  if (!value || *value < lo || *value > hi) {
    return UsageError{prefix + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")"};
  }
  return *value;
}

// ---------------------------------------------------------------------------------------------
// The options

constexpr bool kValue = true, kSwitch = false;
constexpr bool kOnPage = true, kDesktopOnly = false;
constexpr std::array kOptions = {
    OptionInfo{"--window", OptionId::Window, kSwitch, kDesktopOnly},
    OptionInfo{"--scale", OptionId::Scale, kValue, kDesktopOnly},
    OptionInfo{"--frame-rate", OptionId::FrameRate, kValue, kOnPage},
    OptionInfo{"--fps", OptionId::ShowFps, kSwitch, kOnPage},
    OptionInfo{"--mute", OptionId::Mute, kSwitch, kOnPage},
    OptionInfo{"--wav", OptionId::Wav, kValue, kDesktopOnly},
    OptionInfo{"--headless", OptionId::Headless, kSwitch, kOnPage},
    OptionInfo{"--time-of-day", OptionId::TimeOfDay, kValue, kOnPage},
    OptionInfo{"--keys", OptionId::Keys, kValue, kOnPage},
    OptionInfo{"--record-keys", OptionId::RecordKeys, kValue, kDesktopOnly},
    OptionInfo{"--start-row", OptionId::StartRow, kValue, kDesktopOnly},
    OptionInfo{"--frames", OptionId::Frames, kValue, kOnPage},
    OptionInfo{"--screenshot", OptionId::Screenshot, kValue, kDesktopOnly},
    OptionInfo{"--screenshot-size", OptionId::ScreenshotSize, kValue, kDesktopOnly},
    OptionInfo{"--gif", OptionId::Gif, kValue, kDesktopOnly},
    OptionInfo{"--gif-every", OptionId::GifEvery, kValue, kDesktopOnly},
    OptionInfo{"--gif-size", OptionId::GifSize, kValue, kDesktopOnly},
    OptionInfo{"--window-id", OptionId::WindowId, kValue, kDesktopOnly},
    OptionInfo{"--root", OptionId::Root, kSwitch, kDesktopOnly},
    OptionInfo{"--overlay", OptionId::Overlay, kSwitch, kDesktopOnly},
    OptionInfo{"--help", OptionId::Help, kSwitch, kDesktopOnly},
    OptionInfo{"--version", OptionId::Version, kSwitch, kDesktopOnly},
};

const OptionInfo* findOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The options `name` is probably a slip for, as a message offers them ("--window"), or empty.
std::string likelyOptions(std::string_view name) {
  std::vector<std::string_view> names;
  names.reserve(kOptions.size());
  for (const OptionInfo& option : kOptions) names.push_back(option.name);
  return alternatives(nearMisses(name, names));
}

// An argument that begins with a single '-' and is no option. Screensavers spell their options
// with one dash ("-root", "-fps"): such a spelling, or a slip near one, is offered with two.
// An option asking for full screen ("--fullscreen", "--full-screen", "-fullscreen", or a slip of
// the keyboard near one), which a run without --window already is: there is no such option.
bool asksForFullScreen(std::string_view name) {
  std::string letters;
  for (const char c : name) {
    if (c != '-' && c != '_') letters += c;
  }
  return letters.size() > 4 && editDistance(letters, "fullscreen") <= 2;
}

// The start of the note in brackets after an unknown option `name`: the options it is likely a
// slip for, or that full screen needs none.
std::string unknownOptionNote(std::string_view name, const std::string& likely) {
  if (asksForFullScreen(name)) return "full screen is the default: leave the option out; ";
  return likely.empty() ? std::string{} : "did you mean " + likely + "? ";
}

UsageError singleDashArgument(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  std::string likely;
  if (name.size() > 1) {
    std::string doubled(1, '-');
    doubled += name;
    likely = likelyOptions(doubled);
  }
  return UsageError{"unknown option " + quoted(arg) + " (" + unknownOptionNote(name, likely) +
                    "a tail beginning with '-' goes after --; see --help)"};
}

UsageError unknownOption(std::string_view name) {
  return UsageError{"unknown option " + quoted(name) + " (" + unknownOptionNote(name, likelyOptions(name)) +
                    "see --help)"};
}

constexpr int kMaxScale = 10;
constexpr int kMaxFrameRate = 100000;
constexpr std::uint64_t kMaxGifEvery = 1000000;
constexpr int kMinPictureSide = 16;
constexpr int kMaxPictureSide = 16384;
constexpr int kTextScreenRows = 25;

std::optional<UsageError> setNumber(std::string_view name, std::string_view value, std::uint64_t lo, std::uint64_t hi,
                                    auto& field) {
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

// WxH, each side a whole number within the picture limits ("1920x1080").
std::optional<UsageError> setPictureSize(std::string_view name, std::string_view value,
                                         std::optional<PictureSize>& field) {
  const std::size_t cross = value.find('x');
  const std::string_view width = value.substr(0, cross);
  const std::string_view height = cross == std::string_view::npos ? std::string_view{} : value.substr(cross + 1);
  if (!allDigits(width) || !allDigits(height)) {
    return UsageError{std::string(name) + ": " + quoted(value) + " is not WIDTHxHEIGHT (for example 1920x1080)"};
  }
  PictureSize size;
  if (auto error = setNumber(std::string(name) + " width", width, kMinPictureSide, kMaxPictureSide, size.width))
    return error;
  if (auto error = setNumber(std::string(name) + " height", height, kMinPictureSide, kMaxPictureSide, size.height))
    return error;
  field = size;
  return std::nullopt;
}

// N from 1 to 25, or "terminal".
std::optional<UsageError> setStartRow(std::string_view name, std::string_view value, Options& options) {
  if (value == "terminal") {
    options.startRowFromTerminal = true;
    options.startRow.reset();
    return std::nullopt;
  }
  if (!allDigits(value)) {
    return UsageError{std::string(name) + ": " + quoted(value) + " is neither a row (1 to 25) nor 'terminal'"};
  }
  int row = 0;
  if (auto error = setNumber(name, value, 1, kTextScreenRows, row)) return error;
  options.startRow = row;
  options.startRowFromTerminal = false;
  return std::nullopt;
}

// --keys SCRIPT, or --keys @FILE (@-: standard input) with the script in the file.
std::optional<UsageError> setKeys(std::string_view name, std::string_view value, Options& options,
                                  const CommandLineFiles& files) {
  std::string fromFile;
  std::string where = std::string(name);
  std::string_view script = value;
  const bool inFile = value.starts_with('@');
  if (inFile) {
    const std::string path(value.substr(1));
    where += ' ';
    where += quoted(value);
    if (path.empty()) return UsageError{where + ": no file name after '@'"};
    auto text = files.readKeyFile(path, kMostKeyScriptFileBytes);
    if (const auto* problem = std::get_if<FileProblem>(&text))
      return UsageError{where + ": cannot read: " + problem->reason};
    fromFile = std::move(std::get<std::string>(text));
    // An endless input stops just beyond the limit.
    if (fromFile.size() > kMostKeyScriptFileBytes) {
      return UsageError{where + ": longer than the " + std::to_string(kMostKeyScriptFileBytes >> 20) +
                        " MiB a key file may hold"};
    }
    script = fromFile;
    // A byte order mark, which some editors put at the start of a UTF-8 text file, is no key.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (script.starts_with(kByteOrderMark)) script.remove_prefix(kByteOrderMark.size());
  }
  auto parsed = parseKeyScript(script);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    const std::string place = inFile ? "line " + std::to_string(error->line) : "entry " + std::to_string(error->entry);
    return UsageError{where + ": " + place + ": " + error->detail};
  }
  options.keys = std::move(std::get<std::vector<ScriptedKey>>(parsed));
  return std::nullopt;
}

// Applies one option with its value (empty for options that take none).
std::optional<UsageError> applyOption(const OptionInfo& option, std::string_view value, Options& options,
                                      const CommandLineFiles& files) {
  switch (option.id) {
    case OptionId::Window: options.window = true; return std::nullopt;
    case OptionId::Mute: options.mute = true; return std::nullopt;
    case OptionId::ShowFps: options.showFps = true; return std::nullopt;
    case OptionId::Headless: options.headless = true; return std::nullopt;
    case OptionId::Help: options.help = true; return std::nullopt;
    case OptionId::Version: options.version = true; return std::nullopt;
    case OptionId::Root: options.root = true; return std::nullopt;
    case OptionId::Overlay: options.overlay = true; return std::nullopt;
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
      if (auto error = setNumber(option.name, value, 0, std::numeric_limits<std::uint64_t>::max(), frames))
        return error;
      options.frames = frames;
      return std::nullopt;
    }
    case OptionId::Wav: return setPath(option.name, value, options.wavPath);
    case OptionId::RecordKeys: return setPath(option.name, value, options.recordKeysPath);
    case OptionId::Screenshot: return setPath(option.name, value, options.screenshotPath);
    case OptionId::ScreenshotSize: return setPictureSize(option.name, value, options.screenshotSize);
    case OptionId::Gif: return setPath(option.name, value, options.gifPath);
    case OptionId::GifEvery: return setNumber(option.name, value, 1, kMaxGifEvery, options.gifEvery);
    case OptionId::GifSize: return setPictureSize(option.name, value, options.gifSize);
    case OptionId::StartRow: return setStartRow(option.name, value, options);
    case OptionId::TimeOfDay: {
      options.timeOfDay = parseTimeOfDay(std::string(value));
      if (options.timeOfDay) return std::nullopt;
      return UsageError{std::string(option.name) + ": " + quoted(value) +
                        " is not a time of day HH:MM:SS.CC (hours 00-23, minutes and seconds 00-59, hundredths 00-99)"};
    }
    case OptionId::Keys: return setKeys(option.name, value, options, files);
  }
  return std::nullopt;
}

// Each output can be written at all, and no two are one file.
std::optional<UsageError> checkOutputs(const Options& options, const CommandLineFiles& files) {
  const std::pair<std::string_view, const std::string*> outputs[] = {{"--screenshot", &options.screenshotPath},
                                                                     {"--gif", &options.gifPath},
                                                                     {"--wav", &options.wavPath},
                                                                     {"--record-keys", &options.recordKeysPath}};
  for (const auto& [name, path] : outputs) {
    if (path->empty()) continue;
    if (const std::string refusal = files.outputRefusal(*path); !refusal.empty())
      return UsageError{std::string(name) + " " + quoted(*path) + ": " + refusal};
  }
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      const std::string& a = *outputs[i].second;
      const std::string& b = *outputs[j].second;
      if (a.empty() || b.empty() || !files.sameOutput(a, b)) continue;
      std::string what =
          std::string(outputs[i].first) + " " + quoted(a) + " and " + std::string(outputs[j].first) + " " + quoted(b);
      return UsageError{what + (a == b ? " name the same file" : " are the same file")};
    }
  }
  return std::nullopt;
}

// Options that would do nothing in the combination given, or ask for two ways of showing the
// run at once. Checked once the whole line is read, since the order of options is free
// (gifEveryGiven: --gif-every was given, whatever its value).
std::optional<UsageError> checkCombination(const Options& options, bool gifEveryGiven, const CommandLineFiles& files) {
  if (options.headless) {
    if (options.window) return UsageError{"--headless cannot be combined with --window"};
    if (options.root) return UsageError{"--headless cannot be combined with --root"};
    if (options.windowId) return UsageError{"--headless cannot be combined with --window-id"};
    if (options.overlay) return UsageError{"--headless cannot be combined with --overlay"};
  }
  // The overlay is a place of its own to draw: not an existing window as well.
  if (options.overlay && (options.window || options.windowId || options.root)) {
    return UsageError{std::string("--overlay cannot be combined with ") + (options.window     ? "--window"
                                                                           : options.windowId ? "--window-id"
                                                                                              : "--root")};
  }
  // Drawing into a window that already exists rules out making one.
  if (options.window && (options.windowId || options.root)) {
    return UsageError{std::string(options.windowId ? "--window-id" : "--root") + " cannot be combined with --window"};
  }
  if (options.scale != 0 && !options.window) return UsageError{"--scale works only with --window"};
  if (options.screenshotSize && options.screenshotPath.empty()) {
    return UsageError{"--screenshot-size works only with --screenshot"};
  }
  if (options.gifSize && options.gifPath.empty()) return UsageError{"--gif-size works only with --gif"};
  // A frame every N passes is how a headless run records; a real run records what it presents.
  if (gifEveryGiven && !options.headless) return UsageError{"--gif-every works only with --headless"};
  if (gifEveryGiven && options.gifPath.empty()) return UsageError{"--gif-every works only with --gif"};
  return checkOutputs(options, files);
}

class NoFiles final : public CommandLineFiles {
 public:
  std::variant<std::string, FileProblem> readKeyFile(const std::string&, std::size_t) const override {
    return FileProblem{"there are no files to read here"};
  }
  bool sameOutput(const std::string& a, const std::string& b) const override { return a == b; }
  std::string outputRefusal(const std::string&) const override { return {}; }
};

}  // namespace

const CommandLineFiles& noFiles() {
  static const NoFiles files;
  return files;
}

std::span<const OptionInfo> commandLineOptions() { return kOptions; }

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

std::variant<Options, UsageError> parseCommandLine(int argc, const char* const* argv, const CommandLineFiles& files) {
  Options options;
  bool onlyTail = false;  // after a lone "--"
  bool tailStarted = false;
  bool gifEveryGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!onlyTail && arg == "-h") {
      options.help = true;
      continue;
    }
    if (!onlyTail && arg.starts_with('-') && !arg.starts_with("--")) {
      return singleDashArgument(arg);
    }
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
    if (!option) return unknownOption(name);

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
    if (auto error = applyOption(*option, value, options, files)) return *error;
    if (option->id == OptionId::GifEvery) gifEveryGiven = true;
  }
  if (auto error = checkCombination(options, gifEveryGiven, files)) return *error;
  return options;
}

}  // namespace boxel
