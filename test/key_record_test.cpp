// Recorded keys written as an input script: the moment of each key comes back exactly when the
// script is read again, and every key the keyboard can type has a name the script reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "app/options.h"
#include "base/key_record.h"

namespace boxel {
namespace {

std::vector<ScriptedKey> parsed(const std::string& script) {
  auto result = parseKeyScript(script);
  if (auto* error = std::get_if<UsageError>(&result)) {
    ADD_FAILURE() << script << ": " << error->message;
    return {};
  }
  return std::get<std::vector<ScriptedKey>>(result);
}

// The script reader takes entries separated by commas; the record writes one a line.
std::string asOneLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ',';
  }
  return text;
}

TEST(KeyRecordTest, MomentsComeBackExactlyAtTheEdgesOfTheRange) {
  constexpr Clocks kMax = std::numeric_limits<Clocks>::max();
  const Clocks clocks[] = {0, 1, 2, 1193179, 1193180, 1193181, 2 * 1193180 - 1,
                           // a pass at the default speed, and an hour and a day of them
                           17024, 3600 * 1193180ULL + 17023, 86400 * 1193180ULL,
                           1ULL << 32, (1ULL << 32) + 1, 1ULL << 53, (1ULL << 53) + 1,
                           (1ULL << 63) - 1, 1ULL << 63, kMax - 1193180, kMax - 1, kMax};
  for (Clocks clock : clocks) {
    const std::string text = formatMoment(clock);
    const auto keys = parsed(text + ":x");
    ASSERT_EQ(keys.size(), 1u) << text;
    EXPECT_EQ(keys[0].moment, clock) << "clock " << clock << " written as " << text;
  }
}

TEST(KeyRecordTest, EveryClockOfTheFirstSecondsComesBack) {
  // Every remainder within a second in one long script, parsed once.
  std::vector<ScriptedKey> keys;
  for (Clocks clock = 0; clock < 3 * kClocksPerSecond; clock += 7) keys.push_back({clock, Key::character('x')});
  keys.push_back({3 * kClocksPerSecond - 1, Key::character('x')});
  EXPECT_EQ(parsed(asOneLine(formatKeyScript(keys))), keys);
}

TEST(KeyRecordTest, MomentsAreTheShortestDecimal) {
  struct Case {
    Clocks clock;
    const char* text;
  };
  // 0.5 s is clock 596590; clock 596591 needs more digits. 1 clock = 0.000000838... s.
  const Case cases[] = {{0, "0"},           {1193180, "1"},       {596590, "0.5"},
                        {119318, "0.1"},    {1, "0.000001"},      {1193179, "0.9999992"},
                        {2386360, "2"},     {596591, "0.500001"}, {12 * 1193180 + 596590, "12.5"}};
  for (const Case& c : cases) EXPECT_EQ(formatMoment(c.clock), c.text) << c.clock;
}

TEST(KeyRecordTest, EveryKeyHasANameTheScriptReadsBack) {
  std::vector<ScriptedKey> keys;
  Clocks moment = 0;
  for (int code = 0; code < 256; ++code) {
    keys.push_back({moment++, Key::character(static_cast<std::uint8_t>(code))});
    keys.push_back({moment++, Key::extended(static_cast<std::uint8_t>(code))});
  }
  keys.push_back({moment, Key::breakKey()});
  EXPECT_EQ(parsed(asOneLine(formatKeyScript(keys))), keys);
}

TEST(KeyRecordTest, NamesAsTheScriptWritesThem) {
  struct Case {
    Key key;
    const char* name;
  };
  const Case cases[] = {{Key::character('x'), "x"},      {Key::character('S'), "S"},
                        {Key::character(' '), "Space"},  {Key::character(13), "Enter"},
                        {Key::character(27), "Esc"},     {Key::character(','), "Comma"},
                        {Key::character(':'), "Colon"},  {Key::extended(59), "F1"},
                        {Key::extended(68), "F10"},      {Key::extended(133), "Ext133"},
                        {Key::character(1), "Char1"},    {Key::character(127), "Char127"},
                        {Key::breakKey(), "Break"}};
  for (const Case& c : cases) EXPECT_EQ(keyScriptName(c.key), c.name);
  EXPECT_EQ(formatKeyScript({{596590, Key::character(13)}, {1193180, Key::extended(59)}}), "0.5:Enter\n1:F1\n");
}

TEST(KeyRecordTest, CodeNamesOutOfRangeAreNoKeys) {
  for (const char* name : {"Char", "Char256", "Ext-1", "Ext+1", "Char1x", "Chars", "Ext0001", "Key1"})
    EXPECT_FALSE(keyOfCodeName(name).has_value()) << name;
  EXPECT_EQ(keyOfCodeName("CHAR65"), Key::character(65));
  EXPECT_EQ(keyOfCodeName("ext255"), Key::extended(255));
}

TEST(KeyRecordTest, OnlyKeysTheQueueTookAreLoggedWithTheirClock) {
  KeyQueue queue;
  RunClock clock;
  KeyLog log(KeyQueue::kCapacity + 10);
  KeyEntry entry(queue, clock, &log);
  for (std::size_t i = 0; i < KeyQueue::kCapacity + 5; ++i) {
    clock.now = 100 + i;
    entry.push(Key::character('a'));
  }
  ASSERT_EQ(log.keys().size(), KeyQueue::kCapacity);
  EXPECT_EQ(log.keys().front().moment, 100u);
  EXPECT_EQ(log.keys().back().moment, 100u + KeyQueue::kCapacity - 1);
  EXPECT_FALSE(log.overflowed());
}

TEST(KeyRecordTest, AFullLogRefusesMoreAndSaysSo) {
  KeyLog log(2);
  const std::size_t capacity = log.capacity();
  for (std::size_t i = 0; i < capacity; ++i) log.add(i, Key::character('a'));
  EXPECT_FALSE(log.overflowed());
  log.add(capacity, Key::character('b'));
  EXPECT_TRUE(log.overflowed());
  EXPECT_EQ(log.keys().size(), capacity);
  EXPECT_EQ(log.keys().capacity(), capacity);
}

}  // namespace
}  // namespace boxel
