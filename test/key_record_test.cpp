// The record of the keys that entered the queue: what the queue took, with the clock it took
// it at, written as a script that gives back those clocks at the edges of the clock's range.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "base/key_record.h"
#include "base/key_script_text.h"

namespace boxel {
namespace {

TEST(KeyRecordTest, RecordedMomentsComeBackExactlyAtTheEdgesOfTheRange) {
  // A run's clock is 64 bits: every value, up to the largest, must come back.
  constexpr Clocks kMax = std::numeric_limits<Clocks>::max();
  // In order, as a record's clocks always are.
  const Clocks clocks[] = {0,
                           1,
                           2,
                           17024,
                           1193179,
                           1193180,
                           1193181,
                           2 * 1193180 - 1,
                           1ULL << 32,
                           (1ULL << 32) + 1,
                           3600 * 1193180ULL + 17023,
                           86400 * 1193180ULL,
                           1ULL << 53,
                           (1ULL << 53) + 1,
                           (1ULL << 63) - 1,
                           1ULL << 63,
                           kMax - 1193180,
                           kMax - 1,
                           kMax};
  std::vector<ScriptedKey> recorded;
  for (Clocks clock : clocks) recorded.push_back({clock, Key::character('x')});
  const std::string text = formatKeyScript(recorded);
  auto parsed = parseKeyScript(text);
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptedKey>>(parsed)) << std::get<KeyScriptError>(parsed).detail;
  const auto& keys = std::get<std::vector<ScriptedKey>>(parsed);
  ASSERT_EQ(keys.size(), recorded.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(keys[i].moment, recorded[i].moment) << "written as " << formatMoment(recorded[i].moment);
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
