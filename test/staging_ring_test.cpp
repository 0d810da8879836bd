// The staging buffer's bookkeeping against a model reader: a run handed over is never claimed
// again, wholly or in part, before the reader said it carried out the request that reads it;
// once it did, the space comes back; the reader is asked to answer often enough that a reader
// keeping up always leaves room for a present of up to a quarter of the buffer.
#include "host/picture/staging_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace boxel {
namespace {

constexpr std::size_t kNone = StagingRing::kNone;

TEST(StagingRing, ClaimsFollowOneAnotherAndWrapOnlyIntoSpaceAlreadyRead) {
  StagingRing ring(100);
  struct Step {
    std::size_t pixels;
    std::size_t expected;  // where the run goes, or kNone
    int readUpTo;          // the reader's answer before the claim, or -1 for none
  };
  const Step steps[] = {
      {20, 0, -1},                                       // the first run at the front
      {25, 20, -1},                                      // the next right after it
      {26, kNone, -1},                                   // more than a quarter of the buffer: never
      {25, 45, -1},    {25, 70, -1},   {10, kNone, -1},  // 5 left at the end, and the front is unread
      {5, 95, -1},                                       // up to the end exactly
      {10, kNone, -1},                                   // full: nothing read yet
      {15, 0, 1},                                        // the first run read: its 20 pixels at the front come back
      {10, kNone, -1},                                   // 5 left before the oldest unread run
      {5, 15, -1},     {1, kNone, -1},                   // the newest run ends where the oldest unread one starts
      {25, 20, 2},                                       // the second run read
      {25, 45, 8},                                       // all read: on from where the last run ended
  };
  std::uint16_t tag = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    if (step.readUpTo >= 0) ring.readUpTo(static_cast<std::uint16_t>(step.readUpTo));
    const std::size_t at = ring.claim(step.pixels);
    EXPECT_EQ(at, step.expected) << "step " << i;
    if (at != kNone) ring.handOver(++tag, false);
  }
  // Request numbers wrap at 2^16: an answer just past the wrap reads runs tagged before it.
  StagingRing wrapped(100);
  ASSERT_EQ(wrapped.claim(10), 0u);
  wrapped.handOver(0xFFFE, true);
  ASSERT_EQ(wrapped.claim(10), 10u);
  wrapped.handOver(0xFFFF, false);
  wrapped.readUpTo(0xFFFD);  // an older answer frees nothing
  EXPECT_EQ(wrapped.inFlight(), 2);
  wrapped.readUpTo(0x0001);
  EXPECT_EQ(wrapped.inFlight(), 0);
}

// A long random run against a reader that carries out each present's requests some presents
// later and answers only the requests that asked: no run is written while an earlier one holding
// any of its pixels is unread; with a reader done before the next present, every present of up
// to a quarter of the buffer finds room, and one further behind still finds room for most.
TEST(StagingRing, NoRunIsWrittenOverBeforeItIsReadAndAPromptReaderLeavesRoom) {
  for (const int lag : {0, 1, 3, 8}) {
    const std::size_t capacity = 1000;
    StagingRing ring(capacity);
    std::vector<int> unread(capacity, 0);  // per pixel: runs handed over holding it, not yet read
    struct Sent {
      std::uint16_t tag;
      bool marked;
      std::size_t start;
      std::size_t end;
      int present;
    };
    std::deque<Sent> server;  // requests sent, carried out `lag` presents later
    std::mt19937 random(7);
    std::uint16_t tag = 0xFFF0;  // crosses the wrap of request numbers
    int refused = 0;
    for (int present = 0; present < 5000; ++present) {
      while (!server.empty() && server.front().present + lag < present) {
        const Sent done = server.front();
        server.pop_front();
        for (std::size_t p = done.start; p < done.end; ++p) --unread[p];
        if (done.marked) ring.readUpTo(done.tag);
      }
      const std::size_t pixels = 1 + random() % (capacity / 4);
      const std::size_t at = ring.claim(pixels);
      if (at == kNone) {
        ++refused;
        continue;
      }
      ASSERT_LE(at + pixels, capacity);
      for (std::size_t p = at; p < at + pixels; ++p) ASSERT_EQ(unread[p], 0) << "pixel " << p << ", lag " << lag;
      for (std::size_t p = at; p < at + pixels; ++p) ++unread[p];
      tag = static_cast<std::uint16_t>(tag + 1 + random() % 5);  // a run takes some requests
      const bool marked = ring.markWanted();
      ring.handOver(tag, marked);
      server.push_back({tag, marked, at, at + pixels, present});
    }
    if (lag <= 1) {
      EXPECT_EQ(refused, 0);
    }
    EXPECT_LT(refused, 5000 / 2) << "lag " << lag;
  }
}

}  // namespace
}  // namespace boxel
