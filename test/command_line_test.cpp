// The command line: options, values, the tail, the input script and the time of day.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace boxel {

// Every field, so that a failed comparison of whole Options shows what differs.
void PrintTo(const Options& o, std::ostream* out) {
  auto optional = [&](const auto& value) {
    if (value) {
      *out << *value;
    } else {
      *out << "none";
    }
  };
  auto size = [&](const std::optional<ScreenshotSize>& value) {
    if (value) {
      *out << value->width << "x" << value->height;
    } else {
      *out << "none";
    }
  };
  *out << "{window " << o.window << ", scale " << o.scale << ", frameRate " << o.frameRate << ", showFps "
       << o.showFps << ", mute " << o.mute << ", wavPath \"" << o.wavPath << "\", headless " << o.headless
       << ", timeOfDay ";
  if (o.timeOfDay) {
    *out << o.timeOfDay->hours << ":" << o.timeOfDay->minutes << ":" << o.timeOfDay->seconds << "."
         << o.timeOfDay->hundredths;
  } else {
    *out << "none";
  }
  *out << ", keys [";
  for (const ScriptedKey& k : o.keys)
    *out << " " << k.moment << ":" << static_cast<int>(k.key.kind) << "/" << static_cast<int>(k.key.code);
  *out << " ], recordKeysPath \"" << o.recordKeysPath << "\", startRow ";
  optional(o.startRow);
  *out << ", startRowFromTerminal " << o.startRowFromTerminal << ", frames ";
  optional(o.frames);
  *out << ", screenshotPath \"" << o.screenshotPath << "\", screenshotSize ";
  size(o.screenshotSize);
  *out << ", gifPath \"" << o.gifPath << "\", gifEvery " << o.gifEvery << ", gifSize ";
  size(o.gifSize);
  *out << ", tail \"" << o.tail << "\", windowId ";
  optional(o.windowId);
  *out << ", root " << o.root << ", help " << o.help << ", version " << o.version << "}";
}

namespace {

std::variant<Options, UsageError> parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"boxel"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

Options with(auto change) {
  Options options;
  change(options);
  return options;
}

struct GoodCase {
  std::vector<std::string> args;
  Options want;
};

TEST(CommandLine, GoodCommandLinesGiveTheirOptions) {
  const std::vector<GoodCase> cases = {
      {{}, Options{}},
      {{"/p"}, with([](Options& o) { o.tail = "/p"; })},
      {{"--window", "/p"}, with([](Options& o) { o.window = true; o.tail = "/p"; })},
      {{"/P x"}, with([](Options& o) { o.tail = "/P x"; })},
      {{"/P", "x"}, with([](Options& o) { o.tail = "/P x"; })},
      {{"--", "--window"}, with([](Options& o) { o.tail = "--window"; })},
      {{"a", "--mute", "b", "--", "--fps", "3", "--"}, with([](Options& o) { o.mute = true; o.tail = "a b --fps 3 --"; })},
      {{"-x", "-"}, with([](Options& o) { o.tail = "-x -"; })},
      {{"", "/p"}, with([](Options& o) { o.tail = " /p"; })},
      {{"--window", "--scale", "3"}, with([](Options& o) { o.window = true; o.scale = 3; })},
      {{"--scale", "10"}, with([](Options& o) { o.scale = 10; })},
      {{"--scale=1"}, with([](Options& o) { o.scale = 1; })},
      {{"--frame-rate", "1"}, with([](Options& o) { o.frameRate = 1; })},
      {{"--frame-rate=100000"}, with([](Options& o) { o.frameRate = 100000; })},
      {{"--frame-rate", "007"}, with([](Options& o) { o.frameRate = 7; })},
      {{"--mute", "--headless"}, with([](Options& o) { o.mute = true; o.headless = true; })},
      {{"--wav", "out.wav"}, with([](Options& o) { o.wavPath = "out.wav"; })},
      {{"--wav=--odd.wav"}, with([](Options& o) { o.wavPath = "--odd.wav"; })},
      {{"--wav", "-"}, with([](Options& o) { o.wavPath = "-"; })},
      {{"--screenshot", "a b.png"}, with([](Options& o) { o.screenshotPath = "a b.png"; })},
      {{"--screenshot=x=y.png"}, with([](Options& o) { o.screenshotPath = "x=y.png"; })},
      {{"--time-of-day", "23:59:59.99"}, with([](Options& o) { o.timeOfDay = TimeOfDay{23, 59, 59, 99}; })},
      {{"--time-of-day=00:00:00.00"}, with([](Options& o) { o.timeOfDay = TimeOfDay{0, 0, 0, 0}; })},
      {{"--frames", "0"}, with([](Options& o) { o.frames = 0; })},
      {{"--frames", "18446744073709551615"}, with([](Options& o) { o.frames = 18446744073709551615u; })},
      {{"--keys", "0:a,1.5:Esc"},
       with([](Options& o) { o.keys = {{0, Key::character('a')}, {1789770, Key::character(27)}}; })},
      {{"--keys", ""}, Options{}},
      {{"--help"}, with([](Options& o) { o.help = true; })},
      {{"--version", "/p"}, with([](Options& o) { o.version = true; o.tail = "/p"; })},
      // The last of a repeated option counts.
      {{"--frame-rate", "5", "--frame-rate", "6"}, with([](Options& o) { o.frameRate = 6; })},
      {{"--keys", "1:a", "--keys", "2:b"}, with([](Options& o) { o.keys = {{2386360, Key::character('b')}}; })},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const auto result = parse(c.args);
    if (const auto* error = std::get_if<UsageError>(&result)) {
      ADD_FAILURE() << "usage error: " << error->message;
      continue;
    }
    EXPECT_EQ(std::get<Options>(result), c.want);
  }
}

struct BadCase {
  std::vector<std::string> args;
  std::string named;  // the message must contain this
};

TEST(CommandLine, BadCommandLinesAreUsageErrorsNamingTheOption) {
  const std::vector<BadCase> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--Window"}, "--Window"},
      {{"--bogus=3"}, "--bogus"},
      {{"--window=yes"}, "--window"},
      {{"--help=1"}, "--help"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "11"}, "--scale"},
      {{"--scale", "x"}, "--scale"},
      {{"--scale", "+3"}, "--scale"},
      {{"--scale", "-3"}, "--scale"},
      {{"--scale", " 3"}, "--scale"},
      {{"--scale", "3 "}, "--scale"},
      {{"--scale", "3x"}, "--scale"},
      {{"--scale", "99999999999999999999999"}, "--scale"},
      {{"--scale="}, "--scale"},
      {{"--scale"}, "--scale"},
      {{"--scale", "--window"}, "--scale"},
      {{"--frame-rate", "0"}, "--frame-rate"},
      {{"--frame-rate", "100001"}, "--frame-rate"},
      {{"--frame-rate", "1.5"}, "--frame-rate"},
      {{"--frame-rate", "70", "--frame-rate"}, "--frame-rate"},
      {{"--fps=3"}, "--fps"},
      {{"--frames", "-1"}, "--frames"},
      {{"--frames", "18446744073709551616"}, "--frames"},
      {{"--frames", "1e3"}, "--frames"},
      {{"--frames", "--"}, "--frames"},
      {{"--wav"}, "--wav"},
      {{"--wav="}, "--wav"},
      {{"--wav", ""}, "--wav"},
      {{"--screenshot"}, "--screenshot"},
      {{"--screenshot", "--headless"}, "--screenshot"},
      {{"--time-of-day", "24:00:00.00"}, "--time-of-day"},
      {{"--time-of-day", "12:60:00.00"}, "--time-of-day"},
      {{"--time-of-day", "12:00:60.00"}, "--time-of-day"},
      {{"--time-of-day", "12:00:00"}, "--time-of-day"},
      {{"--time-of-day", "1:2:3.4x"}, "--time-of-day"},
      {{"--time-of-day", "1:02:03.04"}, "--time-of-day"},
      {{"--time-of-day", "12:00:00.5"}, "--time-of-day"},
      {{"--time-of-day", "12:00:00.000"}, "--time-of-day"},
      {{"--time-of-day", "12-00-00.00"}, "--time-of-day"},
      {{"--time-of-day"}, "--time-of-day"},
      {{"--keys", "x"}, "--keys"},
      {{"--keys", "1:"}, "--keys"},
      {{"--keys", "2:a,1:b"}, "--keys"},
      {{"--keys", "1:ab"}, "--keys"},
      {{"--keys", "1:F11"}, "--keys"},
      {{"--keys", "-1:a"}, "--keys"},
      {{"--keys"}, "--keys"},
      // An error anywhere wins over --help: the line is wrong whatever else it asks.
      {{"--help", "--bogus"}, "--bogus"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const auto result = parse(c.args);
    const auto* error = std::get_if<UsageError>(&result);
    if (!error) {
      ADD_FAILURE() << "accepted";
      continue;
    }
    EXPECT_NE(error->message.find(c.named), std::string::npos) << error->message;
    EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
  }
}

TEST(CommandLine, MessagesShowOddValuesOnOneLineAndShortened) {
  const auto result = parse({"--scale", "1\n2\x1b[31m" + std::string(200, '9')});
  const auto& message = std::get<UsageError>(result).message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
  EXPECT_LT(message.size(), 150u) << message;
}

// --------------------------------------------------------------------------------------------

std::vector<ScriptedKey> script(const std::string& text) {
  auto result = parseKeyScript(text);
  if (auto* error = std::get_if<UsageError>(&result)) {
    ADD_FAILURE() << "script " << text << ": " << error->message;
    return {};
  }
  return std::get<std::vector<ScriptedKey>>(result);
}

TEST(KeyScript, MomentsAreTheExactFloorOfSecondsTimesTheClockRate) {
  const std::vector<std::pair<std::string, Clocks>> cases = {
      {"0", 0},
      {"0.0", 0},
      {"2", 2386360},
      {"12.5", 14914750},
      {"0.1", 119318},
      {"0.3", 357954},
      {"0.7", 835226},
      {"0.0000001", 0},
      {"0.000001", 1},                      // 1.19318
      {"0.0999999999999999999999", 119317},  // just below 119318; a double reads it as 0.1
      {"0.10000000000000000000000", 119318},
      {"1.000000838", 1193180},  // 1193180 + 0.99990...: floors down
      {"3.14159", 3748482},      // 3748482.26...
      {"0003", 3579540},
      // The largest whole second that fits, and a fraction that still fits after it.
      {"15460151924864", 18446744073709227520u},
      {"15460151924864.2", 18446744073709227520u + 238636},  // a double is 556 short here
  };
  for (const auto& [time, moment] : cases) {
    SCOPED_TRACE(time);
    const auto keys = script(time + ":a");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].moment, moment);
  }
}

TEST(KeyScript, KeysAreCharactersOrNamesInAnyCase) {
  const std::vector<std::pair<std::string, Key>> cases = {
      {"a", Key::character('a')},      {"A", Key::character('A')},      {" ", Key::character(' ')},
      {"~", Key::character('~')},      {"/", Key::character('/')},      {"F", Key::character('F')},
      {"Esc", Key::character(27)},     {"ESC", Key::character(27)},     {"esc", Key::character(27)},
      {"Enter", Key::character(13)},   {"Space", Key::character(32)},   {"tab", Key::character(9)},
      {"Backspace", Key::character(8)}, {"comma", Key::character(',')}, {"COLON", Key::character(':')},
      {"F1", Key::extended(59)},       {"f10", Key::extended(68)},      {"F5", Key::extended(63)},
      {"up", Key::extended(72)},       {"Down", Key::extended(80)},     {"Left", Key::extended(75)},
      {"Right", Key::extended(77)},    {"Home", Key::extended(71)},     {"end", Key::extended(79)},
      {"PgUp", Key::extended(73)},     {"pgdn", Key::extended(81)},     {"Ins", Key::extended(82)},
      {"DEL", Key::extended(83)},      {"Break", Key::breakKey()},      {"break", Key::breakKey()},
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    const auto keys = script("1:" + name);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, key);
  }
}

TEST(KeyScript, EntriesKeepTheirOrderAndMayShareAMoment) {
  const auto keys = script("0:a,0:b,0.5:Esc,0.50:c,2:F1");
  const std::vector<ScriptedKey> want = {{0, Key::character('a')},
                                         {0, Key::character('b')},
                                         {596590, Key::character(27)},
                                         {596590, Key::character('c')},
                                         {2386360, Key::extended(59)}};
  EXPECT_EQ(keys, want);
}

TEST(KeyScript, AnEmptyScriptTypesNothing) { EXPECT_TRUE(script("").empty()); }

TEST(KeyScript, MalformedScriptsAreRejected) {
  const std::vector<std::string> cases = {
      "x", "1", "1:", ":a", "1:ab", "1:F11", "1:F0", "1:Escape", "-1:a", "+1:a", "1e3:a", "1E3:a",
      " 1:a", "1 :a", "1:a,", ",1:a", "1:a,,2:b", "1.:a", ".5:a", "1.2.3:a", "0x10:a", "1:,",
      "1::", "1:\t", "1:\x7f", "1:\xc3\xa9", "2:a,1:b", "1.5:a,1.25:b", "0.2:a,0.10:b",
      "0.0000002:a,0.0000001:b",  // both at moment 0, but the times go back
      "18446744073709551616:a",   // does not fit in 64 bits
      "15460151924865:a",         // fits, but its moment does not
      "15460151924864.3:a",       // the fraction carries it over
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const auto result = parseKeyScript(text);
    const auto* error = std::get_if<UsageError>(&result);
    ASSERT_NE(error, nullptr) << "accepted";
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(error->message.find('\n'), std::string::npos);
  }
}

TEST(KeyScript, ErrorsSayWhichEntryIsWrong) {
  const auto result = parseKeyScript("0:a,1:b,2:zz");
  EXPECT_NE(std::get<UsageError>(result).message.find("entry 3"), std::string::npos);
}

// --------------------------------------------------------------------------------------------

TEST(Usage, ListsEveryOptionAndTheKeys) {
  const std::string text = usageText();
  for (const char* word : {"--window", "--scale", "--frame-rate", "--fps", "--mute", "--wav", "--headless", "--time-of-day",
                           "--keys", "--frames", "--screenshot", "--help", "--version", "/P", "Space",
                           "Enter", "Esc", "last one counts"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
  for (const char* key : {"\n  S ", "\n  F ", "\n  H ", "\n  T "}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace boxel
