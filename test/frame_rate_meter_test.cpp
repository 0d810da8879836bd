// What the --fps overlay reads, as the desktop's window and the page both keep it: the
// drawing's frames and the pictures shown per second, zero at once in a key wait, and measured
// afresh when the drawing goes on.
#include "host/picture/frame_rate_meter.h"

#include <gtest/gtest.h>

#include <string>

namespace boxel {
namespace {

// Draws from startMs: a picture every pictureMs, with framesPerPicture frames of the drawing
// begun before each, until the text changes. Returns the time it changed.
double draw(FrameRateMeter& meter, double startMs, double pictureMs, int framesPerPicture) {
  double now = startMs;
  for (int picture = 0; picture < 1000; ++picture) {
    for (int i = 0; i < framesPerPicture; ++i) meter.frameBegins();
    now += pictureMs;
    if (meter.pictureShown(now)) return now;
  }
  ADD_FAILURE() << "the text never changed";
  return now;
}

TEST(OverlayFrameRates, ReadsTheFramesAndPicturesOfEachSecond) {
  struct Case {
    double pictureMs;
    int framesPerPicture;
    const char* first;   // after the first second
    const char* second;  // after the next, at half the pictures
  } const cases[] = {
      {20, 2, "100.0 fps, 50.0 pictures/s", "50.0 fps, 25.0 pictures/s"},
      {1000.0 / 60, 1, "60.0 fps, 60.0 pictures/s", "30.0 fps, 30.0 pictures/s"},
      {250, 17, "68.0 fps, 4.0 pictures/s", "34.0 fps, 2.0 pictures/s"},
  };
  for (const Case& c : cases) {
    FrameRateMeter meter;
    meter.frameBegins();
    EXPECT_FALSE(meter.pictureShown(0));
    EXPECT_STREQ(meter.text(), "") << "nothing to show before a second is measured";
    const double changed = draw(meter, 0, c.pictureMs, c.framesPerPicture);
    EXPECT_NEAR(changed, 1000, c.pictureMs) << c.pictureMs;
    EXPECT_EQ(std::string(meter.text()), c.first) << c.pictureMs;
    // And the next second is measured on its own.
    draw(meter, changed, c.pictureMs * 2, c.framesPerPicture);
    EXPECT_EQ(std::string(meter.text()), c.second) << c.pictureMs;
  }
}

TEST(OverlayFrameRates, AKeyWaitReadsZeroAtOnceAndTheDrawingAfterItIsMeasuredAfresh) {
  FrameRateMeter meter;
  EXPECT_FALSE(meter.keyWaitBegins()) << "no rates shown yet: nothing to change";
  EXPECT_STREQ(meter.text(), "");

  double now = draw(meter, 0, 20, 2);
  now = draw(meter, now, 20, 2);
  ASSERT_EQ(std::string(meter.text()), "100.0 fps, 50.0 pictures/s");
  // The wait: the unchanged screen is presented now and then, and no frame begins.
  EXPECT_TRUE(meter.keyWaitBegins());
  EXPECT_EQ(std::string(meter.text()), "0.0 fps, 0.0 pictures/s");
  EXPECT_FALSE(meter.keyWaitBegins()) << "the same wait";
  for (double t = now + 500; t < now + 10000; t += 500) EXPECT_FALSE(meter.pictureShown(t));
  EXPECT_EQ(std::string(meter.text()), "0.0 fps, 0.0 pictures/s");

  // The drawing goes on, now slower: its first second reads its own rates, not an average
  // with the wait's.
  now = draw(meter, now + 10000, 40, 1);
  EXPECT_EQ(std::string(meter.text()), "25.0 fps, 25.0 pictures/s");
  EXPECT_TRUE(meter.keyWaitBegins());
  EXPECT_EQ(std::string(meter.text()), "0.0 fps, 0.0 pictures/s");
}

}  // namespace
}  // namespace boxel
