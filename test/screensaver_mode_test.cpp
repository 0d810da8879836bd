// Screensaver mode: window ids, the --window-id and --root options, and how the daemon's
// XSCREENSAVER_WINDOW and the mode's rules change the options of a run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/screensaver_mode.h"
#include "support/parse_args.h"

namespace boxel {
namespace {

using test::parse;

// Parses the arguments, reporting a usage error as a test failure and then returning default
// Options so the test can go on checking.
Options parsed(const std::vector<std::string>& args) {
  auto result = parse(args);
  if (auto* error = std::get_if<UsageError>(&result)) ADD_FAILURE() << "usage error: " << error->message;
  return std::get_if<Options>(&result) ? std::get<Options>(result) : Options{};
}

// A scripted key that types character c at the given moment on the run clock.
ScriptedKey key(Clocks moment, char c) { return {moment, Key::character(static_cast<std::uint8_t>(c))}; }

TEST(WindowId, DecimalAndHexadecimalWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    unsigned long want;
  };
  // Both the 0x and 0X prefixes are read, 007 reads as 7, and 4294967295 (0xffffffff) is the
  // largest id accepted.
  for (const Case& c :
       {Case{"1", 1}, Case{"2097153", 2097153}, Case{"0x1a", 26}, Case{"0X1A", 26}, Case{"0x00200001", 0x200001},
        Case{"4294967295", 0xFFFFFFFF}, Case{"0xffffffff", 0xFFFFFFFF}, Case{"007", 7}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseWindowId(c.text), c.want);
  }
}

TEST(WindowId, RejectsNoWindowAndEverythingNotAPlainNumber) {
  // Zero names no window and is refused in any form; so are values past 32 bits, signs,
  // surrounding spaces, trailing junk, exponents, binary prefixes and fractions.
  for (const char* text : {"", "0", "0x0", "0x", "x1", "4294967296", "0x100000000", "99999999999999999999999", "-1",
                           "+1", " 1", "1 ", "12z", "0x1g", "1e3", "0b1", "1.0", "0x-1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseWindowId(text), std::nullopt);
  }
}

TEST(ScreensaverOptions, WindowIdAndRootAreParsed) {
  // Both the separate-value form and the --name=value form are read.
  EXPECT_EQ(parsed({"--window-id", "0x400001"}).windowId, 0x400001UL);
  EXPECT_EQ(parsed({"--window-id=123"}).windowId, 123UL);
  EXPECT_TRUE(parsed({"--root"}).root);
  const Options plain = parsed({});
  EXPECT_FALSE(plain.windowId.has_value());
  EXPECT_FALSE(plain.root);
}

TEST(ScreensaverOptions, UsageErrorsNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* begins;
  };
  // Only the start of each message is checked; --root and --window-id each conflict with
  // --headless, and --root also conflicts with --window.
  for (const Case& c :
       {Case{{"--window-id", "12ab"}, "--window-id: '12ab' is not a window id"},
        Case{{"--window-id", "0"}, "--window-id: '0' is not a window id"},
        Case{{"--window-id"}, "--window-id needs a value"}, Case{{"--root=yes"}, "--root takes no value"},
        Case{{"--root", "--window"}, "--root cannot be combined with --window"},
        Case{{"--headless", "--root"}, "--headless cannot be combined with --root"},
        Case{{"--window-id", "5", "--headless"}, "--headless cannot be combined with --window-id"}}) {
    auto result = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.begins;
    EXPECT_TRUE(std::get<UsageError>(result).message.starts_with(c.begins)) << std::get<UsageError>(result).message;
  }
}

TEST(ScreensaverMode, OrdinaryRunsAreLeftAsTheyAre) {
  // No window to draw in; or the daemon's variable is empty, or the user asked for a window
  // of Boxel's own or none at all, which the variable must not override (nor fail on).
  struct Case {
    std::vector<std::string> args;
    const char* daemonWindow;
  };
  // With --window asked for, a valid daemon id is ignored; with --headless, an unparsable one is
  // no error.
  for (const Case& c : {Case{{"/p", "--keys", "1:a"}, nullptr}, Case{{"/p", "--keys", "1:a"}, ""},
                        Case{{"--window", "/p", "--keys", "1:a"}, "0x400001"},
                        Case{{"--headless", "/p", "--keys", "1:a"}, "not a number"}}) {
    Options options = parsed(c.args);
    // A result of nullopt means no usage error; the options must also come back unchanged.
    EXPECT_EQ(applyScreensaverMode(options, c.daemonWindow), std::nullopt);
    EXPECT_FALSE(options.windowId.has_value());
    EXPECT_FALSE(options.mute);
    EXPECT_EQ(options.tail, "/p");
    EXPECT_EQ(options.keys, std::vector<ScriptedKey>{key(kClocksPerSecond, 'a')});
  }
}

TEST(ScreensaverMode, DaemonWindowIsTakenUnlessTheCommandLineNamesOne) {
  Options fromDaemon = parsed({"--root"});
  // 0x2a is 42: the daemon's id is taken both with --root and with no option at all.
  EXPECT_EQ(applyScreensaverMode(fromDaemon, "0x2a"), std::nullopt);
  EXPECT_EQ(fromDaemon.windowId, 42UL);

  Options fromDaemonAlone = parsed({});
  EXPECT_EQ(applyScreensaverMode(fromDaemonAlone, "2097153"), std::nullopt);
  EXPECT_EQ(fromDaemonAlone.windowId, 2097153UL);

  Options named = parsed({"--window-id", "7"});
  // An id given by --window-id wins over the daemon's.
  EXPECT_EQ(applyScreensaverMode(named, "0x2a"), std::nullopt);
  EXPECT_EQ(named.windowId, 7UL);

  Options root = parsed({"--root"});
  // With no daemon variable, --root stays a root run with no window id.
  EXPECT_EQ(applyScreensaverMode(root, nullptr), std::nullopt);
  EXPECT_TRUE(root.root);
  EXPECT_FALSE(root.windowId.has_value());
}

TEST(ScreensaverMode, MalformedDaemonWindowIsAUsageErrorOnOneLine) {
  Options options = parsed({"--root"});
  const auto error = applyScreensaverMode(options, "win\ndow");
  ASSERT_TRUE(error.has_value());
  // The newline in the daemon's value is written as \x0a, so the error message stays on one line.
  EXPECT_EQ(error->message, "XSCREENSAVER_WINDOW: 'win\\x0adow' is not a window id");
}

TEST(ScreensaverMode, NoSoundNoTailAndAKeyForTheTitleAtOnce) {
  // With or without a daemon window, the mode mutes the sound, clears the tail and scripts one 'x'
  // at moment zero.
  for (const char* daemonWindow : {static_cast<const char*>(nullptr), "0x2a"}) {
    Options options = parsed({"--root", "--wav", "tones.wav", "/P"});
    ASSERT_EQ(applyScreensaverMode(options, daemonWindow), std::nullopt);
    EXPECT_TRUE(options.mute);
    EXPECT_EQ(options.wavPath, "tones.wav");  // the recording is still made
    EXPECT_EQ(options.tail, "");              // no palette stripes waiting for a key
    EXPECT_EQ(options.keys, std::vector<ScriptedKey>{key(0, 'x')});
  }
}

TEST(ScreensaverMode, TitleKeyComesBeforeEveryScriptedKey) {
  // The added 'x' goes first, and the scripted keys keep their order and moments after it, even
  // 0:a, which shares its moment.
  Options options = parsed({"--window-id", "9", "--keys", "0:a,3:b,3:c,3.5:d"});
  ASSERT_EQ(applyScreensaverMode(options, nullptr), std::nullopt);
  // The title takes its own key, so the script acts on the drawing as in a run with a keyboard.
  const std::vector<ScriptedKey> want{key(0, 'x'), key(0, 'a'), key(3 * kClocksPerSecond, 'b'),
                                      key(3 * kClocksPerSecond, 'c'), key(kClocksPerSecond * 7 / 2, 'd')};
  EXPECT_EQ(options.keys, want);
}

}  // namespace
}  // namespace boxel
