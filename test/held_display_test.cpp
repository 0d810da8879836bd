// Screensaver mode's display: nothing is presented until the first pass of the frame loop, so
// the title screen never reaches the window; everything else goes through at once.

#include <gtest/gtest.h>

#include <memory>

#include "host/displays/held_display.h"

namespace boxel {
namespace {

// Counts each call HeldDisplay forwards to it, so the test can tell which calls reached the window
// and which were held back; the other calls do nothing.
struct CountingDisplay final : Display {
  int entered = 0, presented = 0, pumped = 0, restored = 0, frames = 0;
  Damage damage;
  // Returns its own record so the test can check that HeldDisplay passes this same pointer
  // through.
  Damage* damageRecord() override { return &damage; }
  void enterGraphics() override { ++entered; }
  void leaveGraphics() override {}
  void restore() override { ++restored; }
  void present(const Screen&) override { ++presented; }
  void pumpEvents(KeyQueue&) override { ++pumped; }
  void waitEvents(int) override {}
  double refreshRate() const override { return 60.0; }
  bool closeRequested() const override { return false; }
  void frameBegins() override { ++frames; }
};

TEST(HeldDisplay, PresentsNothingBeforeTheFirstPassAndEverythingAfter) {
  auto counting = std::make_unique<CountingDisplay>();
  // Taken before the unique_ptr moves into HeldDisplay, which owns it from then on; the counts
  // stay readable through this reference.
  CountingDisplay& shown = *counting;
  HeldDisplay held(std::move(counting));
  auto screen = std::make_unique<Screen>();
  KeyQueue keys;

  // Before any passBegins, enterGraphics and pumpEvents go through, but both present calls are
  // held back.
  held.enterGraphics();
  held.present(*screen);
  held.pumpEvents(keys);
  held.present(*screen);
  EXPECT_EQ(shown.entered, 1);
  EXPECT_EQ(shown.pumped, 1) << "the window's events are handled while the title is held back";
  EXPECT_EQ(shown.presented, 0);
  EXPECT_TRUE(held.held());
  EXPECT_EQ(held.refreshRate(), 60.0);
  EXPECT_EQ(held.damageRecord(), &shown.damage) << "changes must reach the window's record";

  // frameBegins is forwarded while held; the presents after passBegins(1) and passBegins(2) both
  // reach the window, so the count goes from 0 to 2.
  held.frameBegins();
  EXPECT_EQ(shown.frames, 1) << "the window counts the drawing's frames for --fps";
  held.passBegins(1);
  held.present(*screen);
  held.passBegins(2);
  held.present(*screen);
  EXPECT_EQ(shown.presented, 2);
  EXPECT_FALSE(held.held());
  held.restore();
  EXPECT_EQ(shown.restored, 1);
}

}  // namespace
}  // namespace boxel
