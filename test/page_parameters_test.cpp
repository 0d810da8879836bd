// The browser page's address parameters, read as the command line.
#include "host/web/page_parameters.h"

#include <gtest/gtest.h>

#include "base/key_script_text.h"

#include <string>
#include <vector>

namespace boxel {
namespace {

std::vector<std::string> lineOf(const char* query) {
  auto line = pageCommandLine(query);
  if (auto* error = std::get_if<UsageError>(&line)) return {"error: " + error->message};
  return std::get<std::vector<std::string>>(line);
}

TEST(PageParameters, BecomeTheCommandLine) {
  struct Case {
    const char* query;
    std::vector<std::string> line;
  };
  const Case cases[] = {
      {"", {}},
      {"?", {}},
      {"?headless", {"--headless"}},
      {"headless=&fps&&mute", {"--headless", "--fps", "--mute"}},
      {"?time-of-day=12%3A00%3A00.00&frames=5", {"--time-of-day=12:00:00.00", "--frames=5"}},
      {"?keys=0:x,1:Space", {"--keys=0:x,1:Space"}},
      {"?keys=0%3Ax%2C1.5%3A%2B", {"--keys=0:x,1.5:+"}},
      {"?frame-rate=140", {"--frame-rate=140"}},
      {"?tail=/p&headless", {"--headless", "--", "/p"}},
      {"?tail=%2FP+x", {"--", "/P x"}},
      {"?tail=-x&tail=y", {"--", "-x", "y"}},
      {"?frames", {"--frames="}},
      {"?keys=--x", {"--keys=--x"}},
      {"?tail=50%", {"--", "50%"}},
      {"?window",
       {"error: unknown parameter 'window' (the page takes frame-rate, fps, mute, headless, time-of-day, "
        "keys, frames, tail, packed-keys)"}},
      // A slip near a parameter's name is offered as the command line offers an option.
      {"?Headless",
       {"error: unknown parameter 'Headless' (did you mean headless? the page takes frame-rate, fps, mute, "
        "headless, time-of-day, keys, frames, tail, packed-keys)"}},
      {"?frame=100",
       {"error: unknown parameter 'frame' (did you mean frames? the page takes frame-rate, fps, mute, headless, "
        "time-of-day, keys, frames, tail, packed-keys)"}},
      {"?packedkeys=x",
       {"error: unknown parameter 'packedkeys' (did you mean packed-keys? the page takes frame-rate, fps, mute, "
        "headless, time-of-day, keys, frames, tail, packed-keys)"}},
      // A name is shown as given, control bytes escaped.
      {"?%D0%BF%D1%83%D1%81%D0%BA",
       {"error: unknown parameter '\u043f\u0443\u0441\u043a' (the page takes frame-rate, "
        "fps, mute, headless, time-of-day, keys, frames, tail, packed-keys)"}},
      {"?a%0Ab",
       {"error: unknown parameter 'a\\x0ab' (the page takes frame-rate, fps, mute, headless, "
        "time-of-day, keys, frames, tail, packed-keys)"}},
      // A NUL is refused, never a place where the value ends.
      {"?keys=0:x%00,zzz:bad", {"error: keys: the value holds a NUL character (%00)"}},
      {"?tail=%00", {"error: tail: the value holds a NUL character (%00)"}},
      {"?time-of-day=12:00:00.00%00", {"error: time-of-day: the value holds a NUL character (%00)"}},
      // The page unpacks packed keys before the program reads the address: one left is bad.
      {"?packed-keys=zz", {"error: packed-keys: 'zz' is not a key script packed by the page (deflated, base64url)"}},
      {"?headless=1", {"error: headless takes no value"}},
      {"?keys=@-", {"error: keys: the page takes the script itself, not @FILE"}},
      {"?keys=%40script.txt", {"error: keys: the page takes the script itself, not @FILE"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lineOf(c.query), c.line) << c.query;
}

// Packed keys reach the program as the page unpacked them; a script is held to the desktop's
// limit for key files, whether it came plain, unpacked, or the page stopped unpacking it.
TEST(PageParameters, UnpackedKeysAreTheScriptWithinTheLimit) {
  const UnpackedKeys script{"0:x\n1.5:Enter\n", false};
  auto line = pageCommandLine("?headless&packed-keys=AAAA", &script);
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(line));
  EXPECT_EQ(std::get<std::vector<std::string>>(line),
            (std::vector<std::string>{"--headless", "--keys=0:x\n1.5:Enter\n"}));

  const std::string limit = "the 32 MiB a key script may hold";
  const UnpackedKeys stopped{"", true};
  const UnpackedKeys nul{std::string("0:x\n\0"
                                     "1:y\n",
                                     8),
                         false};
  const UnpackedKeys huge{std::string(kMostKeyScriptFileBytes + 1, '\n'), false};
  const std::string plain = "?keys=" + std::string(kMostKeyScriptFileBytes + 1, ',');
  struct Case {
    std::string query;
    const UnpackedKeys* unpacked;
    std::string message;
  };
  const Case cases[] = {
      {"?packed-keys=AAAA", &stopped,
       "packed-keys: the script unpacks to more than " + limit + " (the page stopped unpacking there)"},
      {"?packed-keys=AAAA", &huge, "packed-keys: the script is longer than " + limit},
      {plain, nullptr, "keys: the script is longer than " + limit},
      // A NUL is refused, never a place where the script ends.
      {"?packed-keys=AAAA", &nul, "packed-keys: the script holds a NUL character"},
  };
  for (const Case& c : cases) {
    auto refused = pageCommandLine(c.query, c.unpacked);
    ASSERT_TRUE(std::holds_alternative<UsageError>(refused)) << c.message;
    EXPECT_EQ(std::get<UsageError>(refused).message, c.message);
  }
  // Exactly at the limit is allowed (the parser then judges the script itself).
  const UnpackedKeys full{std::string(kMostKeyScriptFileBytes, '\n'), false};
  EXPECT_TRUE(std::holds_alternative<std::vector<std::string>>(pageCommandLine("?packed-keys=A", &full)));
}

// The page gives the options the command line gives, and its errors name the parameters as
// the page writes them.
TEST(PageParameters, AreReadByTheCommandLineParser) {
  auto page = pageOptions("?headless&time-of-day=07:30:15.50&keys=0:x,2:S,4:Esc&frames=100&frame-rate=35&tail=/p");
  ASSERT_TRUE(std::holds_alternative<Options>(page)) << std::get<UsageError>(page).message;
  const char* argv[] = {"boxel",    "--headless", "--time-of-day", "07:30:15.50", "--keys", "0:x,2:S,4:Esc",
                        "--frames", "100",        "--frame-rate",  "35",          "/p"};
  auto command = parseCommandLine(11, argv, noFiles());
  ASSERT_TRUE(std::holds_alternative<Options>(command));
  EXPECT_EQ(std::get<Options>(page), std::get<Options>(command));

  struct Case {
    const char* query;
    const char* message;
  };
  const Case errors[] = {
      {"?frames=x", "frames: 'x' is not a whole number"},
      {"?frame-rate=0", "frame-rate: '0' is out of range (1 to 100000)"},
      {"?frames", "frames: '' is not a whole number"},
  };
  for (const Case& c : errors) {
    auto options = pageOptions(c.query);
    ASSERT_TRUE(std::holds_alternative<UsageError>(options)) << c.query;
    EXPECT_EQ(std::get<UsageError>(options).message, c.message) << c.query;
  }
  for (const char* query : {"?time-of-day=25:00:00.00", "?keys=x", "?time-of-day"}) {
    auto options = pageOptions(query);
    ASSERT_TRUE(std::holds_alternative<UsageError>(options)) << query;
    const std::string message = std::get<UsageError>(options).message;
    EXPECT_EQ(message.find("--"), std::string::npos) << message;
  }
}

// What the error panel lists: every parameter, the options described by --help's own words.
TEST(PageParameters, HelpListsEachWithTheCommandLinesDescription) {
  const std::string help = pageParameterHelp();
  const char* lines[] = {
      "headless  run without real time, as fast as the browser allows, and show the last screen; the clock is "
      "virtual, so a run is exactly reproducible\n",
      "fps  show the drawing's frames per second and the pictures shown per second over the picture\n",
      // The page's own words where --help speaks of the desktop's devices.
      "mute  play no sound; the tones keep their timing, silently\n",
      "time-of-day=HH:MM:SS.CC  use this time of day instead of the local time (two digits in each part)\n",
      "frames=N  end the run when frame N+1 is about to begin (N from 0 up)\n",
      "frame-rate=N  frames per second at the starting speed, N from 1 to 100000 (default 70)\n",
      // The stripes come before the title's last line, and take a key of their own.
      "tail=TEXT  the command tail: /P (either case) shows the palette as 256 stripes as soon as it is computed, "
      "before the title's last line; the stripes take a key of their own, and a second key then starts the "
      "drawing\n",
  };
  for (const char* line : lines) EXPECT_NE(help.find(line), std::string::npos) << line << "in:\n" << help;
  for (const char* desktop : {"sound device", "window", "terminal"})
    EXPECT_EQ(help.find(desktop), std::string::npos) << desktop << " in:\n" << help;
  // The script's description runs over many lines of --help and stops before --keys @FILE.
  const std::size_t keys = help.find("keys=SCRIPT  type keys at given moments: TIME:KEY,TIME:KEY,... TIME is");
  ASSERT_NE(keys, std::string::npos) << help;
  const std::string line = help.substr(keys, help.find('\n', keys) - keys);
  EXPECT_TRUE(line.ends_with("for a key without a name. An empty SCRIPT types nothing")) << line;
  EXPECT_NE(help.find("packed-keys=DATA  "), std::string::npos);
}

// Share writes values so that the page reads them back as they were.
TEST(PageParameters, EncodedValuesReadBackTheSame) {
  EXPECT_EQ(percentEncoded("/p x&y=1%+#"), "/p%20x%26y%3D1%25%2B%23");
  for (const char* value : {"/P", "a b", "&=+%#?", "\xd0\xbf", "-x"}) {
    auto line = pageCommandLine(std::string("?tail=") + percentEncoded(value));
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(line)) << value;
    EXPECT_EQ(std::get<std::vector<std::string>>(line), (std::vector<std::string>{"--", value}));
  }
}

}  // namespace
}  // namespace boxel
