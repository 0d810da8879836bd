// The browser page's address parameters, read as the command line.
#include "host/web/page_parameters.h"

#include <gtest/gtest.h>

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
      {"?window", {"error: unknown parameter 'window' (the page takes frame-rate, fps, mute, headless, time-of-day, "
                   "keys, frames, tail)"}},
      {"?Headless", {"error: unknown parameter 'Headless' (the page takes frame-rate, fps, mute, headless, time-of-day, "
                     "keys, frames, tail)"}},
      {"?headless=1", {"error: headless takes no value"}},
      {"?keys=@-", {"error: keys: the page takes the script itself, not @FILE"}},
      {"?keys=%40script.txt", {"error: keys: the page takes the script itself, not @FILE"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lineOf(c.query), c.line) << c.query;
}

// The page gives the options the command line gives, and its errors name the parameters as
// the page writes them.
TEST(PageParameters, AreReadByTheCommandLineParser) {
  auto page = pageOptions("?headless&time-of-day=07:30:15.50&keys=0:x,2:S,4:Esc&frames=100&frame-rate=35&tail=/p");
  ASSERT_TRUE(std::holds_alternative<Options>(page)) << std::get<UsageError>(page).message;
  const char* argv[] = {"boxel", "--headless", "--time-of-day", "07:30:15.50", "--keys", "0:x,2:S,4:Esc",
                        "--frames", "100", "--frame-rate", "35", "/p"};
  auto command = parseCommandLine(11, argv);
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

}  // namespace
}  // namespace boxel
