// Replays the fuzzers' kept corpus (fuzz/corpus/<target>/) through the same checks the
// fuzzers make, so that every input ever kept there stays a test in the normal build.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/fuzz_checks.h"
#include "../fuzz/page_checks.h"
#include "support/scratch_files.h"

namespace boxel {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  std::string (*check)(const std::string& input);
};

const Target kTargets[] = {
    {"command_line",
     [](const std::string& input) {
       const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
       return fuzz::checkCommandLine(fuzz::argumentsOf(bytes, input.size()));
     }},
    {"key_script", [](const std::string& input) { return fuzz::checkKeyScript(input); }},
    {"command_tail", [](const std::string& input) { return fuzz::checkCommandTail(input); }},
    {"page_query", [](const std::string& input) { return fuzz::checkPageQuery(input); }},
};

class FuzzCorpus : public testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryKeptInputPassesItsChecks) {
  const fs::path directory = fs::path(BOXEL_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().name;
  ASSERT_TRUE(fs::is_directory(directory)) << directory;
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    ++inputs;
    EXPECT_EQ(GetParam().check(test::readWhole(entry.path())), "") << entry.path();
  }
  EXPECT_GT(inputs, 0) << "an empty corpus checks nothing";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// The checks themselves: they must accept what is right and name what is wrong, or the
// fuzzers would look for nothing.
TEST(FuzzChecks, ReckonMomentsIndependently) {
  EXPECT_EQ(fuzz::expectedMoment("0.5"), 596590u);
  EXPECT_EQ(fuzz::expectedMoment("12.000001"), 12u * 1193180 + 1);
  EXPECT_EQ(fuzz::expectedMoment("0.0000008"), 0u);
  EXPECT_EQ(fuzz::expectedMoment("1234567890123"), std::nullopt);
}

TEST(FuzzChecks, RejectMessagesThatLeaveTheLine) {
  EXPECT_EQ(fuzz::checkMessage("--scale: '11' is out of range (1 to 10)"), "");
  EXPECT_NE(fuzz::checkMessage("two\nlines"), "");
  EXPECT_NE(fuzz::checkMessage("\033[31mred"), "");
  EXPECT_NE(fuzz::checkMessage(""), "");
  // Text outside ASCII is shown as typed, but only as well-formed UTF-8 and no C1 control.
  EXPECT_EQ(fuzz::checkMessage("--keys: entry 1: '1:\xc3\xa4': '\xc3\xa4' is not a key"), "");
  EXPECT_NE(fuzz::checkMessage("broken \xc3"), "");
  EXPECT_NE(fuzz::checkMessage("csi \xc2\x9b"), "");
}

TEST(FuzzChecks, SplitArgumentsAtNul) {
  const std::string bytes(
      "--keys\0"
      "0:x\0\0",
      12);
  EXPECT_EQ(fuzz::argumentsOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            (std::vector<std::string>{"boxel", "--keys", "0:x", "", ""}));
}

}  // namespace
}  // namespace boxel
