// The command line: options, values, the tail, the input script and the time of day.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/usage_text.h"
#include "support/binary_run.h"
#include "support/parse_args.h"

namespace boxel {

// Every field, so that a failed comparison of whole Options shows what differs.
void PrintTo(const Options& o, std::ostream* out) {
  // Prints a present value or the word none; being generic, the one lambda serves every optional
  // field, whatever type it holds.
  auto optional = [&](const auto& value) {
    if (value) {
      *out << *value;
    } else {
      *out << "none";
    }
  };
  // Prints a picture size in the WIDTHxHEIGHT form the command line takes, so 1920x1080 reads back
  // as typed.
  auto size = [&](const std::optional<PictureSize>& value) {
    if (value) {
      *out << value->width << "x" << value->height;
    } else {
      *out << "none";
    }
  };
  *out << "{window " << o.window << ", scale " << o.scale << ", frameRate " << o.frameRate << ", showFps " << o.showFps
       << ", mute " << o.mute << ", wavPath \"" << o.wavPath << "\", headless " << o.headless << ", timeOfDay ";
  // The time of day prints without zero padding: TimeOfDay{1, 2, 3, 4}, the value of 01:02:03.04,
  // shows as 1:2:3.4.
  if (o.timeOfDay) {
    *out << o.timeOfDay->hours << ":" << o.timeOfDay->minutes << ":" << o.timeOfDay->seconds << "."
         << o.timeOfDay->hundredths;
  } else {
    *out << "none";
  }
  *out << ", keys [";
  // Each key shows as moment:kind/code; the casts to int make narrow enum and character codes
  // print as numbers rather than as raw characters.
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
  *out << ", root " << o.root << ", overlay " << o.overlay << ", help " << o.help << ", version " << o.version << "}";
}

namespace {

using test::parse;

// Brackets every argument so that empty ones and ones holding spaces stay visible in a trace: {"",
// "/p"} shows as [][/p], and {"/P x"} as [/P x], unlike {"/P", "x"}.
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// Starts from default Options and applies only the change a case names, so each expectation lists
// just the fields that differ from the defaults; the auto parameter lets any lambda be passed.
Options with(auto change) {
  Options options;
  change(options);
  return options;
}

// A key file holding `text`, in a directory removed when the test ends.
class ScratchFile {
 public:
  // A failed write is only recorded, not fatal: the test goes on, and the parse then reports the
  // file it could not read.
  explicit ScratchFile(const std::string& text) {
    if (!test::writeWhole(path_, text)) ADD_FAILURE() << "scratch file " << path_;
  }
  const std::string& path() const { return path_; }

 private:
  // Declared before path_ so it is built first and path_'s initializer can use it; it is also
  // destroyed last, removing the directory after the name.
  test::ScratchDirectory directory_;
  std::string path_ = (directory_ / "keys").string();
};

// One accepted command line (program name left out) and the whole Options it must give.
struct GoodCase {
  std::vector<std::string> args;
  Options want;
};

// Each case compares the complete Options, so a parse that sets an extra field fails as surely as
// one that misses a field.
TEST(CommandLine, GoodCommandLinesGiveTheirOptions) {
  const std::vector<GoodCase> cases = {
      {{}, Options{}},
      {{"/p"}, with([](Options& o) { o.tail = "/p"; })},
      {{"--window", "/p"}, with([](Options& o) {
         o.window = true;
         o.tail = "/p";
       })},
      {{"/P x"}, with([](Options& o) { o.tail = "/P x"; })},
      {{"/P", "x"}, with([](Options& o) { o.tail = "/P x"; })},
      {{"--", "--window"}, with([](Options& o) { o.tail = "--window"; })},
      {{"a", "--mute", "b", "--", "--fps", "3", "--"}, with([](Options& o) {
         o.mute = true;
         // Options are read before and after a tail word alike; tail words join with single
         // spaces, and after -- everything, including --fps and a second --, is tail.
         o.tail = "a b --fps 3 --";
       })},
      {{"--", "-x", "-"}, with([](Options& o) { o.tail = "-x -"; })},
      {{"-h"}, with([](Options& o) { o.help = true; })},
      {{"/p", "-h"}, with([](Options& o) {
         // -h is an option wherever it stands among tail words; only after -- does it become part
         // of the tail, as the next case shows.
         o.help = true;
         o.tail = "/p";
       })},
      {{"--", "-h"}, with([](Options& o) { o.tail = "-h"; })},
      {{"--fps"}, with([](Options& o) { o.showFps = true; })},
      {{"--start-row", "1"}, with([](Options& o) { o.startRow = 1; })},
      {{"--start-row", "25"}, with([](Options& o) { o.startRow = 25; })},
      {{"--start-row=terminal"}, with([](Options& o) { o.startRowFromTerminal = true; })},
      {{"--start-row", "terminal", "--start-row", "20"}, with([](Options& o) { o.startRow = 20; })},
      {{"--start-row", "20", "--start-row", "terminal"}, with([](Options& o) { o.startRowFromTerminal = true; })},
      {{"--record-keys", "keys.txt"}, with([](Options& o) { o.recordKeysPath = "keys.txt"; })},
      {{"--screenshot", "a.png", "--screenshot-size", "1920x1080"}, with([](Options& o) {
         o.screenshotPath = "a.png";
         o.screenshotSize = PictureSize{1920, 1080};
       })},
      {{"--gif", "a.gif", "--gif-size", "640x480"}, with([](Options& o) {
         o.gifPath = "a.gif";
         o.gifSize = PictureSize{640, 480};
       })},
      {{"--headless", "--gif", "a.gif", "--gif-every", "1"}, with([](Options& o) {
         // --gif-every 1 gives the same Options as leaving it out, so 1 is the default.
         o.headless = true;
         o.gifPath = "a.gif";
       })},
      {{"--headless", "--gif", "a.gif", "--gif-every", "7"}, with([](Options& o) {
         o.headless = true;
         o.gifPath = "a.gif";
         o.gifEvery = 7;
       })},
      {{"--window-id", "0x2a"}, with([](Options& o) { o.windowId = 42; })},
      {{"--root", "--time-of-day", "01:02:03.04"}, with([](Options& o) {
         o.root = true;
         // 01:02:03.04 gives hours 1, minutes 2, seconds 3 and hundredths 4.
         o.timeOfDay = TimeOfDay{1, 2, 3, 4};
       })},
      {{"--overlay", "--fps"}, with([](Options& o) {
         o.overlay = true;
         o.showFps = true;
       })},
      {{"", "/p"}, with([](Options& o) { o.tail = " /p"; })},
      {{"--window", "--scale", "3"}, with([](Options& o) {
         o.window = true;
         o.scale = 3;
       })},
      {{"--scale", "10", "--window"}, with([](Options& o) {
         // The order of --scale and --window does not matter: the rule that --scale needs --window
         // is checked against the whole line.
         o.scale = 10;
         o.window = true;
       })},
      {{"--window", "--scale=1"}, with([](Options& o) {
         o.scale = 1;
         o.window = true;
       })},
      {{"--frame-rate", "1"}, with([](Options& o) { o.frameRate = 1; })},
      {{"--frame-rate=100000"}, with([](Options& o) { o.frameRate = 100000; })},
      {{"--frame-rate", "007"}, with([](Options& o) { o.frameRate = 7; })},
      {{"--mute", "--headless"}, with([](Options& o) {
         o.mute = true;
         o.headless = true;
       })},
      {{"--wav", "out.wav"}, with([](Options& o) { o.wavPath = "out.wav"; })},
      {{"--wav=--odd.wav"}, with([](Options& o) { o.wavPath = "--odd.wav"; })},
      {{"--wav", "-"}, with([](Options& o) { o.wavPath = "-"; })},
      {{"--screenshot", "a b.png"}, with([](Options& o) { o.screenshotPath = "a b.png"; })},
      {{"--screenshot=x=y.png"}, with([](Options& o) { o.screenshotPath = "x=y.png"; })},
      {{"--time-of-day", "23:59:59.99"}, with([](Options& o) {
         // The largest time of day accepted; 24:00:00.00 is refused among the bad cases.
         o.timeOfDay = TimeOfDay{23, 59, 59, 99};
       })},
      {{"--time-of-day=00:00:00.00"}, with([](Options& o) {
         o.timeOfDay = TimeOfDay{0, 0, 0, 0};
       })},
      {{"--frames", "0"}, with([](Options& o) { o.frames = 0; })},
      {{"--frames", "18446744073709551615"}, with([](Options& o) { o.frames = 18446744073709551615u; })},
      {{"--keys", "0:a,1.5:Esc"}, with([](Options& o) {
         // Key moments are in clocks of 1/1193180 s: 1.5 s gives 1789770; Esc is character 27.
         o.keys = {{0, Key::character('a')}, {1789770, Key::character(27)}};
       })},
      {{"--keys", ""}, Options{}},
      {{"--help"}, with([](Options& o) { o.help = true; })},
      {{"--version", "/p"}, with([](Options& o) {
         o.version = true;
         o.tail = "/p";
       })},
      // The last of a repeated option counts.
      {{"--frame-rate", "5", "--frame-rate", "6"}, with([](Options& o) { o.frameRate = 6; })},
      {{"--keys", "1:a", "--keys", "2:b"}, with([](Options& o) {
         // A second --keys replaces the first script rather than adding to it: only b remains, at
         // 2 s, which is 2386360 clocks.
         o.keys = {{2386360, Key::character('b')}};
       })},
  };
  // A usage error is recorded and the loop moves on, so one failing case does not hide the others;
  // past the check, get cannot throw.
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const auto result = parse(c.args);
    if (const auto* error = std::get_if<UsageError>(&result)) {
      ADD_FAILURE() << "usage error: " << error->message;
      continue;
    }
    // Compares whole Options; on a mismatch gtest prints both through PrintTo above.
    EXPECT_EQ(std::get<Options>(result), c.want);
  }
}

// A refused line and text its message must name; only the option is checked here, the whole
// wording below.
struct BadCase {
  std::vector<std::string> args;
  std::string named;  // the message must contain this
};

// Covers unknown names, values out of range or malformed, missing values, and values that look
// like options.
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
    // The message names the option at fault, including for the --scale=, --wav= and --help=1
    // spellings.
    EXPECT_NE(error->message.find(c.named), std::string::npos) << error->message;
    // Every usage message fits on one line.
    EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
  }
}

// Whole messages, for the rules of single dashes and of options that cannot act together.
TEST(CommandLine, UsageErrorMessages) {
  // Pairs of arguments and the exact message they must give, wording and punctuation included.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-w"}, "unknown option '-w' (a tail beginning with '-' goes after --; see --help)"},
      {{"/p", "-x"}, "unknown option '-x' (a tail beginning with '-' goes after --; see --help)"},
      {{"-"}, "unknown option '-' (a tail beginning with '-' goes after --; see --help)"},
      // Screensavers spell their options with one dash: the option with two is offered.
      {{"-help"}, "unknown option '-help' (did you mean --help? a tail beginning with '-' goes after --; see --help)"},
      {{"-root"}, "unknown option '-root' (did you mean --root? a tail beginning with '-' goes after --; see --help)"},
      {{"-fps"}, "unknown option '-fps' (did you mean --fps? a tail beginning with '-' goes after --; see --help)"},
      {{"-window-id=5"},
       "unknown option '-window-id=5' (did you mean --window-id? a tail beginning with '-' goes after --; see --help)"},
      {{"-window"},
       "unknown option '-window' (did you mean --window? a tail beginning with '-' goes after --; see --help)"},
      {{"-windw"},
       "unknown option '-windw' (did you mean --window? a tail beginning with '-' goes after --; see --help)"},
      // A slip of the keyboard names the option meant; a name far from all of them does not.
      {{"--windows"}, "unknown option '--windows' (did you mean --window? see --help)"},
      {{"--Window"}, "unknown option '--Window' (did you mean --window? see --help)"},
      {{"--farmes", "9"}, "unknown option '--farmes' (did you mean --frames? see --help)"},
      {{"--gifsize=9x9"}, "unknown option '--gifsize' (did you mean --gif-size? see --help)"},
      {{"--head"}, "unknown option '--head' (did you mean --headless? see --help)"},
      {{"--screen", "a.png"}, "unknown option '--screen' (did you mean --screenshot or --screenshot-size? see --help)"},
      {{"--bogus"}, "unknown option '--bogus' (see --help)"},
      {{"--wa"}, "unknown option '--wa' (did you mean --wav? see --help)"},
      {{"--x"}, "unknown option '--x' (see --help)"},
      // Asking for full screen, which is what a run without --window gives.
      {{"--fullscreen"},
       "unknown option '--fullscreen' (full screen is the default: leave the option out; see --help)"},
      {{"--full-screen", "/p"},
       "unknown option '--full-screen' (full screen is the default: leave the option out; see --help)"},
      {{"--Fullscreen=1"},
       "unknown option '--Fullscreen' (full screen is the default: leave the option out; see --help)"},
      {{"--fulscreen"}, "unknown option '--fulscreen' (full screen is the default: leave the option out; see --help)"},
      {{"-fullscreen"},
       "unknown option '-fullscreen' (full screen is the default: leave the option out; a tail beginning with '-' goes "
       "after "
       "--; see --help)"},
      // A negative number is a whole number, only not one these options take.
      {{"--frames", "-1"}, "--frames wants a whole number of at least 0, not '-1'"},
      {{"--window", "--scale", "-3"}, "--scale wants a whole number from 1 to 10, not '-3'"},
      {{"--frames", "x"}, "--frames: 'x' is not a whole number"},
      {{"--keys", "0:x,2:Spcae"},
       "--keys: entry 2: '2:Spcae': 'Spcae' is not a key (did you mean Space? boxel --help lists the key names)"},
      {{"--scale", "3"}, "--scale works only with --window"},
      {{"--root", "--scale", "3"}, "--scale works only with --window"},
      {{"--screenshot-size", "640x480"}, "--screenshot-size works only with --screenshot"},
      {{"--gif-size", "640x480"}, "--gif-size works only with --gif"},
      {{"--screenshot", "a.png", "--gif-size", "640x480"}, "--gif-size works only with --gif"},
      {{"--gif", "a.gif", "--gif-every", "2"}, "--gif-every works only with --headless"},
      {{"--gif", "a.gif", "--gif-every", "1"}, "--gif-every works only with --headless"},
      {{"--headless", "--gif-every", "2"}, "--gif-every works only with --gif"},
      {{"--headless", "--window"}, "--headless cannot be combined with --window"},
      {{"--window", "--headless"}, "--headless cannot be combined with --window"},
      {{"--headless", "--root"}, "--headless cannot be combined with --root"},
      {{"--window-id", "5", "--headless"}, "--headless cannot be combined with --window-id"},
      {{"--window", "--root"}, "--root cannot be combined with --window"},
      {{"--window-id", "5", "--window"}, "--window-id cannot be combined with --window"},
      {{"--overlay", "--headless"}, "--headless cannot be combined with --overlay"},
      {{"--window", "--overlay"}, "--overlay cannot be combined with --window"},
      {{"--overlay", "--root"}, "--overlay cannot be combined with --root"},
      {{"--window-id", "7", "--overlay"}, "--overlay cannot be combined with --window-id"},
      {{"--start-row", "0"}, "--start-row: '0' is out of range (1 to 25)"},
      {{"--start-row", "26"}, "--start-row: '26' is out of range (1 to 25)"},
      {{"--start-row", "Terminal"}, "--start-row: 'Terminal' is neither a row (1 to 25) nor 'terminal'"},
      {{"--start-row", ""}, "--start-row: '' is neither a row (1 to 25) nor 'terminal'"},
      {{"--record-keys", ""}, "--record-keys needs a file name"},
      {{"--record-keys"}, "--record-keys needs a value"},
      {{"--gif", "a.gif", "--gif-size", "640"}, "--gif-size: '640' is not WIDTHxHEIGHT (for example 1920x1080)"},
      {{"--gif", "a.gif", "--gif-size", "15x480"}, "--gif-size width: '15' is out of range (16 to 16384)"},
      {{"--keys", "1:\xc3\xa4"},
       "--keys: entry 1: '1:\xc3\xa4': '\xc3\xa4' is not a key (boxel --help lists the key names)"},
      {{"--keys", "0:a,1:b\n2:\x01"},
       "--keys: entry 3: '2:\\x01': '\\x01' is not a key (boxel --help lists the key names)"},
      {{"--keys", "@"}, "--keys '@': no file name after '@'"},
      {{"--keys", "@/nonexistent/keys"}, "--keys '@/nonexistent/keys': cannot read: No such file or directory"},
      {{"--keys", "@/dev/zero"}, "--keys '@/dev/zero': longer than the 32 MiB a key file may hold"},
      {{"--gif", "x", "--screenshot", "x"}, "--screenshot 'x' and --gif 'x' name the same file"},
      {{"--record-keys", "/nonexistent/k", "--wav", "/nonexistent/k"},
       "--wav '/nonexistent/k' and --record-keys '/nonexistent/k' name the same file"},
      {{"--gif", "/tmp/../tmp/x", "--wav", "/tmp/x"}, "--gif '/tmp/../tmp/x' and --wav '/tmp/x' are the same file"},
  };
  // Unlike the loops above, ASSERT_NE ends the whole test at the first accepted line, since the
  // comparison needs an error.
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(joined(args));
    const auto result = parse(args);
    const auto* error = std::get_if<UsageError>(&result);
    ASSERT_NE(error, nullptr) << "accepted";
    EXPECT_EQ(error->message, message);
  }
}

TEST(CommandLine, KeysFromAFileAreSeparatedByCommasOrLineEnds) {
  // Separators mix a comma, a CRLF line end and an empty line; 0.5 s gives 596590 clocks and 2 s
  // 2386360.
  const ScratchFile file("0:a,0.5:Esc\r\n\n1:b\n2:Space\n");
  const auto result = parse({"--keys", "@" + file.path()});
  ASSERT_TRUE(std::holds_alternative<Options>(result)) << std::get<UsageError>(result).message;
  const std::vector<ScriptedKey> want = {{0, Key::character('a')},
                                         {596590, Key::character(27)},
                                         {1193180, Key::character('b')},
                                         {2386360, Key::character(' ')}};
  EXPECT_EQ(std::get<Options>(result).keys, want);
}

// Editors on other systems start a text file with a UTF-8 byte order mark; the script starts
// after it, and only at the very start is it one.
TEST(CommandLine, AKeyFileMayStartWithAByteOrderMark) {
  // The literal is split so that the hex escape \xBF ends there: written as one literal, the
  // following 0 is a hex digit and would join the escape.
  const ScratchFile marked(
      "\xEF\xBB\xBF"
      "0:a\n1:b\n");
  const auto result = parse({"--keys", "@" + marked.path()});
  ASSERT_TRUE(std::holds_alternative<Options>(result)) << std::get<UsageError>(result).message;
  const std::vector<ScriptedKey> want = {{0, Key::character('a')}, {1193180, Key::character('b')}};
  EXPECT_EQ(std::get<Options>(result).keys, want);

  const ScratchFile later(
      "0:a\n\xEF\xBB\xBF"
      "1:b\n");
  const auto refused = parse({"--keys", "@" + later.path()});
  ASSERT_TRUE(std::holds_alternative<UsageError>(refused));
  EXPECT_EQ(std::get<UsageError>(refused).message.substr(0, later.path().size() + 20),
            "--keys '@" + later.path() + "': line 2: ");
}

TEST(CommandLine, ErrorsInAKeyFileNameTheFileAndTheLine) {
  const ScratchFile file("0:a\n\n1:b,2:zz\n");
  const auto result = parse({"--keys", "@" + file.path()});
  ASSERT_TRUE(std::holds_alternative<UsageError>(result));
  EXPECT_EQ(std::get<UsageError>(result).message,
            "--keys '@" + file.path() + "': line 3: '2:zz': 'zz' is not a key (boxel --help lists the key names)");
}

// The command line opens no file itself: key files and the comparison of outputs go through
// the files it is handed, here a table of names.
TEST(CommandLine, SeesFilesOnlyThroughTheFilesHandedIn) {
  class TableFiles final : public CommandLineFiles {
   public:
    // The size limit is ignored: the one script in the table is short.
    std::variant<std::string, FileProblem> readKeyFile(const std::string& path, std::size_t) const override {
      if (path == "script") return std::string("0:x\n1:Esc\n");
      return FileProblem{"not in the table"};
    }
    // Two names count as one output when their first three characters match: one.wav and one.gif
    // clash, one.wav and two.gif do not.
    bool sameOutput(const std::string& a, const std::string& b) const override {
      return a.substr(0, 3) == b.substr(0, 3);
    }
    // An empty string accepts the output; any other text is the reason for refusing it.
    std::string outputRefusal(const std::string& path) const override {
      return path.starts_with("bad") ? "not in the table" : "";
    }
  } files;
  // argv carries the program name first and argc is its size, as main receives them.
  auto parseWith = [&](std::vector<const char*> argv) {
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), files);
  };
  // Both outputs are accepted: neither starts with bad, and their first three characters differ.
  const auto read = parseWith({"boxel", "--keys", "@script", "--wav", "one.wav", "--gif", "two.gif"});
  ASSERT_TRUE(std::holds_alternative<Options>(read)) << std::get<UsageError>(read).message;
  const std::vector<ScriptedKey> want = {{0, Key::character('x')}, {1193180, Key::character(27)}};
  EXPECT_EQ(std::get<Options>(read).keys, want);

  const auto missing = parseWith({"boxel", "--keys", "@other"});
  ASSERT_TRUE(std::holds_alternative<UsageError>(missing));
  EXPECT_EQ(std::get<UsageError>(missing).message, "--keys '@other': cannot read: not in the table");
  // The refusal's text is quoted after the option and file name.
  const auto refused = parseWith({"boxel", "--wav", "one.wav", "--gif", "bad.gif"});
  ASSERT_TRUE(std::holds_alternative<UsageError>(refused));
  EXPECT_EQ(std::get<UsageError>(refused).message, "--gif 'bad.gif': not in the table");
  // A clash is reported as the same file, with the later option named first.
  const auto same = parseWith({"boxel", "--wav", "one.wav", "--gif", "one.gif"});
  ASSERT_TRUE(std::holds_alternative<UsageError>(same));
  EXPECT_EQ(std::get<UsageError>(same).message, "--gif 'one.gif' and --wav 'one.wav' are the same file");

  // A build without files reads none.
  const char* page[] = {"boxel", "--keys", "@script"};
  // Reading a key file through noFiles fails with its own reason.
  const auto none = parseCommandLine(3, page, noFiles());
  ASSERT_TRUE(std::holds_alternative<UsageError>(none));
  EXPECT_EQ(std::get<UsageError>(none).message, "--keys '@script': cannot read: there are no files to read here");
}

// A file name of up to 255 bytes is one the file system takes (the run's temporary file must
// not make it longer); one beyond is refused before the run, whichever output it names.
TEST(CommandLine, OutputNamesUpTo255BytesAreTakenAndLongerOnesRefusedAtOnce) {
  // The directory part of both names is the same, so only the last component differs: 255 bytes
  // against 256.
  test::ScratchDirectory scratch;
  const std::string longest = (scratch / std::string(255, 'n')).string();
  const std::string tooLong = (scratch / std::string(256, 'n')).string();
  // Every option that names an output file gets the same limit.
  for (const char* option : {"--screenshot", "--gif", "--wav", "--record-keys"}) {
    SCOPED_TRACE(option);
    const auto taken = parse({option, longest});
    EXPECT_TRUE(std::holds_alternative<Options>(taken)) << std::get<UsageError>(taken).message;
    const auto refused = parse({option, tooLong});
    ASSERT_TRUE(std::holds_alternative<UsageError>(refused));
    const std::string& message = std::get<UsageError>(refused).message;
    EXPECT_TRUE(message.starts_with(std::string(option) + " '" + scratch.path().string())) << message;
    // The message gives the actual length, 256, against the 255 allowed.
    EXPECT_TRUE(message.ends_with(": the file name is 256 bytes long, longer than the 255 its directory takes"))
        << message;
  }
}

// The program reads a script from standard input (@-) and from a file (@FILE) as it reads the
// same script given inline: the runs end on the same screen.
TEST(CommandLine, ScriptsFromStandardInputAndFilesRunAsTheSameScriptInline) {
  test::ScratchDirectory scratch;
  const auto keys = scratch / "keys.txt";
  // The file separates entries with CRLF, LF and a comma, with an empty line between, all of which
  // must read as the inline list.
  std::ofstream(keys) << "0:x\r\n0.1:Space\n\n0.2:Space,0.3:F\n";
  // A fixed time of day and a fixed frame count make the headless run repeatable, so equal scripts
  // must give byte-equal screenshots.
  const std::string run = std::string(BOXEL_BINARY) + " --headless --time-of-day 01:02:03.04 --frames 60 --screenshot ";
  ASSERT_EQ(std::system((run + (scratch / "inline.png").string() + " --keys 0:x,0.1:Space,0.2:Space,0.3:F").c_str()),
            0);
  // @- reads the script from standard input, here redirected from the same file.
  ASSERT_EQ(std::system((run + (scratch / "stdin.png").string() + " --keys @- <" + keys.string()).c_str()), 0);
  // Standard input is empty here, so this run's keys can only have come from the named file.
  ASSERT_EQ(std::system((run + (scratch / "file.png").string() + " --keys @" + keys.string() + " </dev/null").c_str()),
            0);
  const std::string inlined = test::readWhole(scratch / "inline.png");
  // An empty screenshot would make the equality checks below pass on nothing.
  ASSERT_FALSE(inlined.empty());
  EXPECT_EQ(test::readWhole(scratch / "stdin.png"), inlined);
  EXPECT_EQ(test::readWhole(scratch / "file.png"), inlined);
  // Another script ends elsewhere, so the comparison means something.
  ASSERT_EQ(std::system((run + (scratch / "other.png").string() + " --keys 0:x,0.1:Space").c_str()), 0);
  EXPECT_NE(test::readWhole(scratch / "other.png"), inlined);
}

// What a command prints on standard error, and its exit status.
struct Outcome {
  std::string errors;
  int status = -1;
};

// Runs the binary through the shell and returns what it wrote on standard error with its exit
// status, or -1 for a run that did not exit normally.
Outcome runBoxel(const std::string& arguments) {
  Outcome outcome;
  // Order matters: 2>&1 points standard error at the pipe before >/dev/null moves standard output
  // away, so only error text is read; standard input is empty.
  FILE* pipe = popen((std::string(BOXEL_BINARY) + " " + arguments + " 2>&1 >/dev/null </dev/null").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) outcome.errors += buffer;
  const int status = pclose(pipe);
  // pclose gives a wait status; it is decoded as waitpid's would be.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// A headless run whose script has no key for the title ends there, normally, as its script ran
// out; it says so, since that is rarely what was meant, counting the key the palette stripes of
// /p take before the title's own. A run that drew says nothing.
TEST(CommandLine, AHeadlessRunEndingOnTheTitleSaysSo) {
  // A run without /p ends on the title when no key comes; --frames 10 alone types nothing.
  const std::string title =
      "boxel: the run ended on the title screen: no key came to start the drawing (--keys 0:x types one)\n";
  // With /p the palette stripes come first and take a key of their own, so no key at all ends the
  // run there.
  const std::string stripes =
      "boxel: the run ended on the palette stripes: no key came to leave them, nor one to start the drawing "
      "(--keys 0:x,0:x types both)\n";
  // One key with /p is spent on the stripes and leaves the title waiting.
  const std::string afterStripes =
      "boxel: the run ended on the title screen: the palette stripes took the one key that came, and none came to "
      "start the drawing (--keys 0:x,0:x types both)\n";
  // Each of these runs ends normally with status 0; those that reach the drawing print nothing on
  // standard error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--headless --time-of-day 12:00:00.00 --frames 10", title},
      {"--headless --time-of-day 12:00:00.00 --frames 10 /p", stripes},
      {"--headless --time-of-day 12:00:00.00 --keys 0:x /p", afterStripes},
      {"--headless --time-of-day 12:00:00.00 --keys 0:x,0:x --frames 10 /p", ""},
      {"--headless --time-of-day 12:00:00.00 --keys 0:x --frames 10", ""},
      {"--headless --time-of-day 12:00:00.00 --keys 0:x,1:Esc", ""},
  };
  for (const auto& [arguments, errors] : cases) {
    SCOPED_TRACE(arguments);
    const Outcome outcome = runBoxel(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, errors);
  }
}

TEST(CommandLine, MessagesShowOddValuesOnOneLineAndShortened) {
  // The value holds a line break, an escape sequence and 200 nines.
  const auto result = parse({"--scale", "1\n2\x1b[31m" + std::string(200, '9')});
  const auto& message = std::get<UsageError>(result).message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
  // The value is shown shortened, so the message stays under 150 bytes even for a value longer
  // than that.
  EXPECT_LT(message.size(), 150u) << message;
}

// --------------------------------------------------------------------------------------------

// --------------------------------------------------------------------------------------------

// Each option of the reader's table has its line in the usage text, beginning with its name,
// and the text names no option the reader does not know.
TEST(Usage, ListsEveryOptionOfTheTableAndTheKeys) {
  // Checks in both directions: each known option has a line, and each option line names a known
  // option.
  const std::string text = usageText();
  for (const OptionInfo& option : commandLineOptions()) {
    // An option's line starts on a new line after two spaces, its name followed by a space or a
    // comma.
    const std::string line = "\n  " + std::string(option.name);
    EXPECT_TRUE(text.find(line + " ") != std::string::npos || text.find(line + ",") != std::string::npos)
        << option.name;
  }
  // Walks each line of the form newline, two spaces, --; the name starts 3 bytes on, after the
  // newline and the indent.
  for (std::size_t at = text.find("\n  --"); at != std::string::npos; at = text.find("\n  --", at + 1)) {
    // The name ends at the first space, comma or line end; with none, npos makes substr take the
    // rest of the text.
    const std::size_t end = text.find_first_of(" ,\n", at + 3);
    const std::string name = text.substr(at + 3, end - at - 3);
    const auto options = commandLineOptions();
    EXPECT_TRUE(std::any_of(options.begin(), options.end(), [&](const OptionInfo& o) { return o.name == name; }))
        << "the usage text lists " << name;
  }
  // Fragments the text must contain: the tail forms, key files, the rule for repeated options and
  // some key names.
  for (const char* word : {"/P", "-h", "--keys @FILE", "last one counts", "Space", "Enter", "Esc"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
  // The lines for the S, F, H and T keys start after the same two-space indent.
  for (const char* key : {"\n  S ", "\n  F ", "\n  H ", "\n  T "}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace boxel
