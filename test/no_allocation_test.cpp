// Nothing allocates while the program draws and polls: over tens of thousands of frame loop
// passes with key commands (Space, S, F, H, T, Enter, letters, extended and break keys) and
// timed clears, the global operator new is never called and the heap in use does not grow.
//
// A timed clear resumes at rearmPoint by throwing; the C++ runtime takes each exception object
// from malloc (not operator new) and frees it when the frame loop catches it. The tests count
// those separately and check that they come back.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app/boxel_program.h"
#include "app/run.h"
#include "base/errors.h"
#include "console/console.h"
#include "support/allocation_probe.h"
#include "support/headless_host_fixture.h"
#include "support/program_fixture.h"
#include "timing/virtual_timeline.h"

namespace boxel::test {
namespace {

struct Usage {
  long operatorNews;
  std::size_t heap;
  long exceptionObjects;
  long timedClears;

  static Usage now() {
    AllocationCounts& c = allocationCounts();
    return {c.operatorNews.load(), heapInUse(), c.exceptionObjects.load(), c.watchedThrows.load()};
  }
};

TEST(NoAllocation, FrameLoopWithKeysAndTimedClearsNeverCallsOperatorNew) {
  constexpr double kSeconds = 900;
  allocationCounts().watchedType = &typeid(ResumeAtRearmPoint);
  auto records = makeRig(busyKeyScript(kSeconds, 2, 300), ProgramRig::Sound::Service);
  records->program.enterGraphics();
  records->program.enter("", TimeOfDay{12, 0, 0, 0});

  const Usage before = Usage::now();
  records->program.runUntilEscape();  // rearmPoint, every pass and the exit point
  const Usage after = Usage::now();

  const long clears = after.timedClears - before.timedClears;
  const long objects = after.exceptionObjects - before.exceptionObjects;
  std::printf("passes %llu, timed clears %ld, exception objects %ld\n",
              static_cast<unsigned long long>(records->program.passesBegun()), clears, objects);
  EXPECT_EQ(after.operatorNews, before.operatorNews);
  EXPECT_EQ(after.heap, before.heap) << "the heap in use grew while drawing";
  EXPECT_GT(records->program.passesBegun(), 20000u);
  EXPECT_GE(clears, 4) << "the run should have passed through several timed clears";
  // The only objects made while drawing are the timed clears' own exceptions.
  EXPECT_EQ(objects, clears);
  // S and F were acted on, and kept delay within the rotation's range.
  EXPECT_GE(records->state.delay, 64.0f);
  EXPECT_LE(records->state.delay, 256.0f);
}

// The whole run through runBoxel: what it allocates is set up before the drawing starts, so a
// run of half an hour allocates exactly as often as one of a minute.
TEST(NoAllocation, RunAllocatesTheSameWhateverItsLength) {
  auto operatorNewsFor = [](double seconds) {
    const Options options = headlessOptions(busyKeyScript(seconds, 2, 300));
    SamplingHeadlessHost host;
    const long before = allocationCounts().operatorNews.load();
    const int status = runBoxel(options, host);
    const long news = allocationCounts().operatorNews.load() - before;
    EXPECT_EQ(status, kExitNormal);
    return news;
  };
  const long shortRun = operatorNewsFor(60);
  const long longRun = operatorNewsFor(1800);
  EXPECT_EQ(longRun, shortRun);
  EXPECT_GT(shortRun, 0) << "the counting itself should see the run's set-up";
}

}  // namespace
}  // namespace boxel::test
