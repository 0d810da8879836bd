// The display that runs a task once the first picture is up (the run opens the sound device
// then): the task runs once, after the display behind it has been handed that picture, and
// nothing before the first present sets it off.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/displays/first_picture_watch.h"

namespace boxel {
namespace {

struct LoggingDisplay final : Display {
  explicit LoggingDisplay(std::string& log) : log_(log) {}
  Damage damage;
  Damage* damageRecord() override { return &damage; }
  void enterGraphics() override { log_ += "enter "; }
  void leaveGraphics() override {}
  void restore() override {}
  void present(const Screen&) override { log_ += "present "; }
  void pumpEvents(KeyQueue&) override { log_ += "pump "; }
  void waitEvents(int) override {}
  double refreshRate() const override { return 60.0; }
  bool closeRequested() const override { return false; }

 private:
  std::string& log_;
};

TEST(FirstPictureWatch, RunsItsTaskOnceAfterTheFirstPictureReachesTheDisplay) {
  std::string log;
  FirstPictureWatch watch(std::make_unique<LoggingDisplay>(log), [&log] { log += "task "; });
  auto screen = std::make_unique<Screen>();
  KeyQueue keys;
  watch.enterGraphics();
  watch.pumpEvents(keys);
  EXPECT_EQ(log, "enter pump ");
  watch.present(*screen);
  watch.present(*screen);
  EXPECT_EQ(log, "enter pump present task present ");
}

}  // namespace
}  // namespace boxel
