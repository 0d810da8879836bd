// Recording a run as an animated GIF: what each frame shows when played, how long it lasts,
// how little of the screen it stores, and how the file is made or refused.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <csignal>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "base/output_file_error.h"
#include "base/signals.h"
#include "host/files/local_files.h"
#include "host/recording/gif_recording.h"
#include "host/recording/recording_display.h"
#include "support/binary_run.h"
#include "support/image_files.h"
#include "support/parse_args.h"
#include "support/scratch_files.h"

namespace boxel {
namespace {

using test::BinaryRun;
using test::RgbPicture;
using test::ScratchDirectory;
namespace fs = std::filesystem;

using Canvas = std::vector<std::uint32_t>;  // 320 x 200 colours, 0xRRGGBB

using test::rgbOf;

std::uint32_t rgbOf(GifColorType c) { return static_cast<std::uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue); }

Canvas canvasOf(const Screen& screen) {
  Canvas canvas(screen.pixels.size());
  for (std::size_t i = 0; i < canvas.size(); ++i) canvas[i] = rgbOf(screen.palette[screen.pixels[i]]);
  return canvas;
}

Canvas canvasOf(const RgbPicture& picture) {
  Canvas canvas;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) canvas.push_back(picture.at(x, y));
  }
  return canvas;
}

// One frame of the file, and what a player shows once it has drawn it.
struct PlayedFrame {
  int x = 0, y = 0, width = 0, height = 0;
  int delay = 0;
  int disposal = 0;
  int transparent = -1;
  bool localColours = false;
  Canvas shown;
};

struct PlayedGif {
  bool ok = false;
  std::string version;  // as the file's header says it
  int width = 0, height = 0;
  bool loopsForever = false;
  std::vector<PlayedFrame> frames;

  int totalDelay() const {
    int total = 0;
    for (const PlayedFrame& frame : frames) total += frame.delay;
    return total;
  }
};

bool isLoopExtension(const ExtensionBlock* blocks, int count) {
  for (int i = 0; i + 1 < count; ++i) {
    const ExtensionBlock& app = blocks[i];
    const ExtensionBlock& data = blocks[i + 1];
    if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(app.Bytes), 11) == "NETSCAPE2.0" &&
        data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 &&
        data.Bytes[2] == 0)
      return true;
  }
  return false;
}

// Decodes the whole file with giflib and plays it frame by frame onto a canvas, as a browser
// does: each frame's rectangle drawn over the canvas, transparent pixels left as they were.
PlayedGif play(const fs::path& path) {
  PlayedGif played;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return played;
  if (DGifSlurp(gif) == GIF_ERROR || !gif->SColorMap) {
    DGifCloseFile(gif, &error);
    return played;
  }
  played.ok = true;
  std::ifstream header(path, std::ios::binary);
  played.version.resize(6);
  header.read(played.version.data(), 6);
  played.width = gif->SWidth;
  played.height = gif->SHeight;
  played.loopsForever = isLoopExtension(gif->ExtensionBlocks, gif->ExtensionBlockCount) ||
                        (gif->ImageCount > 0 &&
                         isLoopExtension(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount));
  Canvas canvas(static_cast<std::size_t>(gif->SWidth * gif->SHeight),
                rgbOf(gif->SColorMap->Colors[gif->SBackGroundColor]));
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif->SColorMap;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        canvas[static_cast<std::size_t>((d.Top + y) * gif->SWidth + d.Left + x)] = rgbOf(colours->Colors[index]);
      }
    }
    played.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime, control.DisposalMode,
                             control.TransparentColor, d.ColorMap != nullptr, canvas});
  }
  DGifCloseFile(gif, &error);
  return played;
}

// ---------------------------------------------------------------------------------------------
// A headless run of the binary, against screenshots of the same run

// The screen at the top of pass k x 50 + 1 is the screenshot of the run ended by --frames k x 50.
TEST(GifOfAHeadlessRun, ShowsTheScreenAtEveryNthPassAndKeepsTheRunsTime) {
  ScratchDirectory scratch;
  const std::vector<std::string> run = {"--headless", "--time-of-day", "12:00:00.00", "--keys", "0:x"};
  constexpr int kEvery = 50;
  constexpr int kPasses = 300;

  auto withArgs = [&](std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const fs::path gifPath = scratch / "run.gif";
  const BinaryRun recorded = test::runBoxelBinary(
      withArgs({"--frames", std::to_string(kPasses), "--gif-every", std::to_string(kEvery), "--gif", gifPath}),
      scratch.path());
  ASSERT_EQ(recorded.status, 0) << recorded.errors;

  const PlayedGif gif = play(gifPath);
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.version, "GIF89a");
  EXPECT_EQ(gif.width, kScreenWidth);
  EXPECT_EQ(gif.height, kScreenHeight);
  EXPECT_TRUE(gif.loopsForever);
  // Passes 1, 51, ..., 251, and the screen the run ended on (the top of pass 301).
  ASSERT_EQ(gif.frames.size(), std::size_t{kPasses / kEvery + 1});

  for (std::size_t k = 0; k < gif.frames.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const fs::path shot = scratch / ("shot" + std::to_string(k) + ".png");
    const BinaryRun screenshot =
        test::runBoxelBinary(withArgs({"--frames", std::to_string(k * kEvery), "--screenshot", shot}), scratch.path());
    ASSERT_EQ(screenshot.status, 0) << screenshot.errors;
    RgbPicture picture;
    ASSERT_TRUE(test::readPng(shot, picture));
    EXPECT_TRUE(gif.frames[k].shown == canvasOf(picture));
    EXPECT_EQ(gif.frames[k].disposal, DISPOSE_DO_NOT);
  }

  // Without keys every pass polls 128 times at 133 clocks; frame k ends at the nearest
  // hundredth of k x 50 passes after the first picture, and the last is held.
  const double centisPerFrame = kEvery * 128.0 * 133.0 * 100.0 / 1193180.0;
  for (std::size_t k = 0; k + 1 < gif.frames.size(); ++k) {
    const auto expected = std::lround((k + 1) * centisPerFrame) - std::lround(k * centisPerFrame);
    EXPECT_EQ(gif.frames[k].delay, expected) << "frame " << k;
  }
  EXPECT_EQ(gif.frames.back().delay, static_cast<int>(GifRecording::kEndHoldCentis));
  EXPECT_EQ(gif.totalDelay(), std::lround(kPasses / kEvery * centisPerFrame) + GifRecording::kEndHoldCentis);
}

// --gif-size draws through the same mapping as --screenshot-size: the recording's last picture
// is the wallpaper of the screen the run ended on.
TEST(GifOfAHeadlessRun, AtAGivenSizeEndsOnTheWallpaperOfTheLastScreen) {
  ScratchDirectory scratch;
  const fs::path gifPath = scratch / "run.gif";
  const fs::path shot = scratch / "shot.png";
  const BinaryRun run = test::runBoxelBinary(
      {"--headless", "--time-of-day", "12:00:00.00", "--keys", "0:x", "--frames", "200", "--gif", gifPath,
       "--gif-every", "40", "--gif-size", "1000x600", "--screenshot", shot, "--screenshot-size", "1000x600"},
      scratch.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  const PlayedGif gif = play(gifPath);
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.width, 1000);
  EXPECT_EQ(gif.height, 600);
  ASSERT_EQ(gif.frames.size(), 6u);
  RgbPicture picture;
  ASSERT_TRUE(test::readPng(shot, picture));
  EXPECT_TRUE(gif.frames.back().shown == canvasOf(picture));
  // Later frames store only the part that changed, not the whole 1000 x 600.
  for (std::size_t k = 1; k < gif.frames.size(); ++k) EXPECT_LT(gif.frames[k].width * gif.frames[k].height, 1000 * 600);
}

TEST(GifOfAHeadlessRun, AFileThatCannotBeCreatedEndsTheRunAtOnceWithStatus1) {
  ScratchDirectory scratch;
  const std::string path = (scratch / "missing" / "run.gif").string();
  const fs::path shot = scratch / "shot.png";
  const BinaryRun run = test::runBoxelBinary(
      {"--headless", "--keys", "0:x", "--frames", "5", "--gif", path, "--screenshot", shot}, scratch.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "boxel: cannot write " + path + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(shot));
}

// ---------------------------------------------------------------------------------------------
// The recording itself, fed pictures at chosen moments

Clocks secondsToClocks(double seconds) { return static_cast<Clocks>(std::llround(seconds * kClocksPerSecond)); }

class GifRecordingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_->mode = ScreenMode::Graphics;
    screen_->palette = defaultVgaPalette();
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) screen_->at(x, y) = static_cast<Attribute>((x / 8 + y / 8) % 16);
    }
  }

  // Records the screen at each moment, changed before each by the step's change.
  struct Step {
    double seconds;
    std::function<void(Screen&)> change;
  };
  PlayedGif record(const std::vector<Step>& steps, double endSeconds, std::vector<Canvas>* seen = nullptr,
                   int width = 0, int height = 0) {
    GifRecording recording(path_, width, height);
    for (const Step& step : steps) {
      if (step.change) step.change(*screen_);
      if (seen) seen->push_back(canvasOf(*screen_));
      recording.capture(*screen_, secondsToClocks(step.seconds));
    }
    recording.finish(*screen_, secondsToClocks(endSeconds));
    return play(path_);
  }

  ScratchDirectory scratch_;
  fs::path path_ = scratch_ / "rec.gif";
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>();
};

auto setPixel(int x, int y, Attribute value) {
  return [=](Screen& s) { s.at(x, y) = value; };
}

TEST_F(GifRecordingFile, EqualPicturesOnlyLengthenTheFrame) {
  std::vector<Canvas> seen;
  const PlayedGif gif = record({{0, nullptr}, {1, nullptr}, {1.5, nullptr}, {2, setPixel(5, 5, 200)}}, 3, &seen);
  ASSERT_TRUE(gif.ok);
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].delay, 200);
  EXPECT_EQ(gif.frames[1].delay, 100 + static_cast<int>(GifRecording::kEndHoldCentis));
  EXPECT_TRUE(gif.frames[0].shown == seen[0]);
  EXPECT_TRUE(gif.frames[1].shown == seen[3]);
  EXPECT_EQ(scratch_.names().size(), 1u) << "a temporary file was left behind";
}

TEST_F(GifRecordingFile, AFrameStoresOnlyTheRectangleOfChangedPixels) {
  std::vector<Canvas> seen;
  auto twoPixels = [](Screen& s) {
    s.at(10, 20) = 99;
    s.at(30, 5) = 77;
  };
  const PlayedGif gif = record({{0, nullptr}, {1, twoPixels}}, 2, &seen);
  ASSERT_EQ(gif.frames.size(), 2u);
  const PlayedFrame& first = gif.frames[0];
  EXPECT_EQ(std::vector<int>({first.x, first.y, first.width, first.height}), std::vector<int>({0, 0, 320, 200}));
  const PlayedFrame& change = gif.frames[1];
  EXPECT_EQ(std::vector<int>({change.x, change.y, change.width, change.height}), std::vector<int>({10, 5, 21, 16}));
  EXPECT_GE(change.transparent, 0) << "unchanged pixels in the rectangle are stored transparent";
  EXPECT_FALSE(change.localColours);
  EXPECT_TRUE(change.shown == seen[1]);
}

TEST_F(GifRecordingFile, APaletteChangeStoresTheWholeScreenWithItsColours) {
  std::vector<Canvas> seen;
  const Rgb6 original = screen_->palette[3];
  const PlayedGif gif = record({{0, nullptr},
                                {1, setPixel(1, 1, 9)},
                                {2,
                                 [](Screen& s) {
                                   s.palette[3] = {63, 0, 63};
                                 }},
                                {3, setPixel(2, 2, 9)},
                                {4, [=](Screen& s) { s.palette[3] = original; }}},
                               5, &seen);
  ASSERT_EQ(gif.frames.size(), 5u);
  const std::vector<bool> whole = {true, false, true, false, true};
  // The first palette to last beyond one frame becomes the file's own; only frames with
  // another palette (and the first, written before that was known) carry colours.
  const std::vector<bool> ownColours = {true, false, true, true, false};
  for (std::size_t k = 0; k < gif.frames.size(); ++k) {
    SCOPED_TRACE(k);
    const PlayedFrame& frame = gif.frames[k];
    EXPECT_EQ(frame.width == kScreenWidth && frame.height == kScreenHeight, whole[k]);
    if (whole[k]) {
      EXPECT_EQ(frame.transparent, -1);
    }
    EXPECT_EQ(frame.localColours, ownColours[k]);
    EXPECT_TRUE(frame.shown == seen[k]);
  }
}

// The screen as a width x height picture, worked out here on its own terms: the 4:3 picture
// is `pictureWidth` x `pictureHeight` at (left, top); output pixel (x, y) inside it shows the
// screen pixel under its centre, floor((x - left + 1/2) x 320 / pictureWidth) across and
// likewise down; outside it, the background colour (register 0).
Canvas enlarged(const Canvas& screen, std::uint32_t background, int width, int height, int left, int top,
                int pictureWidth, int pictureHeight) {
  Canvas out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= left && x < left + pictureWidth && y >= top && y < top + pictureHeight;
      if (!inside) {
        out.push_back(background);
        continue;
      }
      const int sx = static_cast<int>(std::floor((x - left + 0.5) * kScreenWidth / pictureWidth));
      const int sy = static_cast<int>(std::floor((y - top + 0.5) * kScreenHeight / pictureHeight));
      out.push_back(screen[static_cast<std::size_t>(sy * kScreenWidth + sx)]);
    }
  }
  return out;
}

TEST_F(GifRecordingFile, AnEnlargedRecordingShowsTheScreen4To3WithSharpPixelsAndStoresOnlyWhatChanged) {
  struct Case {
    int width, height;                           // the recording's size
    int left, top, pictureWidth, pictureHeight;  // where the 4:3 picture lies in it
    std::vector<int> changeRect;                 // the output rectangle that shows screen pixels (10..30, 5..20)
  };
  // 400 x 240: bars left and right, screen columns 1:1, rows 1.2 tall (rows 6 to 24 show screen
  // rows 5 to 20). 256 x 240: bars above and below, a 256 x 192 picture (pixels 0.8 and 0.96:
  // columns 8 to 24 and rows 29 to 43 show them).
  for (const Case& c :
       {Case{400, 240, 40, 0, 320, 240, {50, 6, 21, 19}}, Case{256, 240, 0, 24, 256, 192, {8, 29, 17, 15}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    SetUp();  // the screen as at the start
    std::vector<Canvas> seen;
    auto twoPixels = [](Screen& s) {
      s.at(10, 20) = 99;
      s.at(30, 5) = 77;
    };
    const Rgb6 original = screen_->palette[0];
    const PlayedGif gif = record({{0, nullptr},
                                  {1, twoPixels},
                                  {2,
                                   [](Screen& s) {
                                     s.palette[0] = {20, 40, 0};
                                   }}},
                                 3, &seen, c.width, c.height);
    screen_->palette[0] = original;
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    ASSERT_EQ(gif.frames.size(), 3u);
    const std::vector<std::uint32_t> backgrounds = {rgbOf(original), rgbOf(original), rgbOf(Rgb6{20, 40, 0})};
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(gif.frames[k].shown ==
                  enlarged(seen[k], backgrounds[k], c.width, c.height, c.left, c.top, c.pictureWidth, c.pictureHeight));
    }
    const PlayedFrame& change = gif.frames[1];
    EXPECT_EQ(std::vector<int>({change.x, change.y, change.width, change.height}), c.changeRect);
    EXPECT_GE(change.transparent, 0);
    const PlayedFrame& recoloured = gif.frames[2];
    EXPECT_EQ(std::vector<int>({recoloured.x, recoloured.y, recoloured.width, recoloured.height}),
              std::vector<int>({0, 0, c.width, c.height}));
  }
}

TEST_F(GifRecordingFile, APipeGetsTheFirstFramesColoursAsTheFilesOwn) {
  const fs::path fifo = scratch_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = test::readWhole(fifo); });
  std::vector<Canvas> seen;
  {
    GifRecording recording(fifo);
    seen.push_back(canvasOf(*screen_));
    recording.capture(*screen_, 0);
    screen_->at(3, 3) = 77;
    seen.push_back(canvasOf(*screen_));
    recording.capture(*screen_, secondsToClocks(1));
    recording.finish(*screen_, secondsToClocks(2));
  }
  reader.join();
  std::ofstream(path_, std::ios::binary) << received;
  const PlayedGif gif = play(path_);
  ASSERT_EQ(gif.frames.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_FALSE(gif.frames[k].localColours);
    EXPECT_TRUE(gif.frames[k].shown == seen[k]);
  }
}

TEST_F(GifRecordingFile, PicturesTooShortToShowGiveWayToTheNext) {
  std::vector<Canvas> seen;
  const PlayedGif gif =
      record({{0, nullptr}, {0.005, setPixel(0, 0, 1)}, {0.012, setPixel(1, 0, 2)}, {1, setPixel(2, 0, 3)}}, 1, &seen);
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_TRUE(gif.frames[0].shown == seen[2]) << "the picture of 0.012 s stands for the whole first second";
  EXPECT_EQ(gif.frames[0].delay, 100);
  EXPECT_TRUE(gif.frames[1].shown == seen[3]);
}

TEST_F(GifRecordingFile, AtSeventyPicturesASecondEveryFrameLastsTwoHundredthsOrMoreAndTheTotalKeepsTime) {
  std::vector<Step> steps;
  constexpr int kPictures = 701;  // 0 to 10 s
  for (int k = 0; k < kPictures; ++k)
    steps.push_back({k / 70.0, setPixel(k % kScreenWidth, 100, static_cast<Attribute>(k))});
  const PlayedGif gif = record(steps, 10.0);
  ASSERT_TRUE(gif.ok);
  EXPECT_GE(gif.frames.size(), 1000u / 3) << "no more than three hundredths to a frame";
  for (const PlayedFrame& frame : gif.frames) ASSERT_GE(frame.delay, 2);
  EXPECT_EQ(gif.totalDelay(), 1000 + static_cast<int>(GifRecording::kEndHoldCentis));
}

TEST_F(GifRecordingFile, APauseLongerThanOneFrameCanHoldIsCarriedByEmptyFrames) {
  std::vector<Canvas> seen;
  const PlayedGif gif = record({{0, nullptr}, {700, setPixel(7, 7, 42)}}, 701, &seen);
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[0].delay, 65535);
  EXPECT_EQ(gif.frames[1].delay, 70000 - 65535);
  EXPECT_TRUE(gif.frames[1].shown == seen[0]) << "the pause changes nothing";
  EXPECT_TRUE(gif.frames[2].shown == seen[1]);
  EXPECT_EQ(gif.totalDelay(), 70100 + static_cast<int>(GifRecording::kEndHoldCentis));
}

// Every pause frame after the first is a copy of its bytes with its own delay: each must still
// read as a frame that changes nothing, for as long as it says.
TEST_F(GifRecordingFile, ALongPauseIsAFrameForEvery65535Hundredths) {
  std::vector<Canvas> seen;
  const PlayedGif gif = record({{0, nullptr}, {3000, setPixel(7, 7, 42)}}, 3001, &seen);
  ASSERT_TRUE(gif.ok);
  const std::vector<int> delays = {65535, 65535, 65535, 65535, 300000 - 4 * 65535, 200};
  ASSERT_EQ(gif.frames.size(), delays.size());
  for (std::size_t k = 0; k < delays.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(gif.frames[k].delay, delays[k]);
    EXPECT_TRUE(gif.frames[k].shown == seen[k + 1 < delays.size() ? 0 : 1]);
  }
}

// A stop signal that comes while a long pause is written ends the pause there: the recording
// then ends on the picture after it, at once, instead of writing a frame for every 655.35 s.
TEST_F(GifRecordingFile, AStopSignalEndsALongPauseWhereItFindsIt) {
  EXPECT_EXIT(
      {
        installStopSignals();
        std::raise(SIGTERM);
        std::vector<Canvas> seen;
        const PlayedGif gif = record({{0, nullptr}, {1e7, setPixel(7, 7, 42)}}, 1e7 + 1, &seen);
        const bool cut = gif.ok && gif.frames.size() == 2 && gif.frames[0].delay == 65535 &&
                         gif.frames[1].shown == seen[1] && gif.frames[1].delay == 100;
        std::_Exit(cut ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(GifRecordingFile, WhenEveryAttributeIsDrawnNoneIsFreeForTransparency) {
  std::vector<Canvas> seen;
  auto diagonal = [](int shift) {
    return [=](Screen& s) {
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) s.at(x, y) = static_cast<Attribute>((x + y + shift) % 256);
      }
    };
  };
  const PlayedGif gif = record({{0, diagonal(1)}, {1, diagonal(0)}}, 2, &seen);
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[1].transparent, -1);
  EXPECT_TRUE(gif.frames[1].shown == seen[1]);
}

TEST_F(GifRecordingFile, WithoutTheGraphicsScreenNothingIsWrittenAndAFileStaysAsItWas) {
  std::ofstream(path_) << "old";
  screen_->mode = ScreenMode::StartText;
  {
    GifRecording recording(path_);
    recording.capture(*screen_, 0);
    recording.finish(*screen_, secondsToClocks(1));
  }
  EXPECT_EQ(test::readWhole(path_), "old");
  EXPECT_EQ(scratch_.names().size(), 1u);
}

TEST_F(GifRecordingFile, FailuresNameTheFile) {
  const std::string missing = (scratch_ / "missing" / "rec.gif").string();
  try {
    GifRecording recording(missing);
    ADD_FAILURE() << "a file in a missing directory was created";
  } catch (const OutputFileError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + missing + ": No such file or directory");
  }

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  GifRecording full("/dev/full");
  full.capture(*screen_, 0);  // a failed write is kept for finish()
  try {
    full.finish(*screen_, secondsToClocks(1));
    ADD_FAILURE() << "writing to a full device succeeded";
  } catch (const OutputFileError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write /dev/full: No space left on device");
  }
}

// ---------------------------------------------------------------------------------------------
// A real run's recording: what the display presents

class CountingDisplay final : public Display {
 public:
  void enterGraphics() override {}
  void leaveGraphics() override {}
  void restore() override {}
  void present(const Screen&) override { ++presents; }
  void pumpEvents(KeyQueue&) override {}
  void waitEvents(int) override {}
  double refreshRate() const override { return 60.0; }
  bool closeRequested() const override { return false; }
  Damage* damageRecord() override { return nullptr; }
  int presents = 0;
};

TEST_F(GifRecordingFile, ADisplayRecordsWhatItPresentsOnTheGraphicsScreen) {
  auto counting = std::make_unique<CountingDisplay>();
  CountingDisplay& inner = *counting;
  RecordingDisplay display(std::move(counting));
  GifRecording recording(path_);
  display.record(&recording);

  std::vector<Canvas> seen;
  screen_->mode = ScreenMode::StartText;
  display.present(*screen_);  // the terminal's screen: not recorded
  screen_->mode = ScreenMode::Graphics;
  for (Attribute value : {Attribute{1}, Attribute{2}}) {
    screen_->at(0, 0) = value;
    seen.push_back(canvasOf(*screen_));
    display.present(*screen_);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  display.record(nullptr);
  recording.finish(*screen_, display.now());

  EXPECT_EQ(inner.presents, 3);
  const PlayedGif gif = play(path_);
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_TRUE(gif.frames[0].shown == seen[0]);
  EXPECT_TRUE(gif.frames[1].shown == seen[1]);
  EXPECT_GE(gif.frames[0].delay, 6);
}

// ---------------------------------------------------------------------------------------------
// The command line

using test::parse;

TEST(GifOptions, TakeAFileAndAFrameSpacing) {
  const auto defaults = std::get<Options>(parse({}));
  EXPECT_EQ(defaults.gifPath, "");
  EXPECT_EQ(defaults.gifEvery, 1u);
  const auto given = std::get<Options>(parse({"--headless", "--gif", "a.gif", "--gif-every=1000000"}));
  EXPECT_EQ(given.gifPath, "a.gif");
  EXPECT_EQ(given.gifEvery, 1000000u);

  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--gif"}, "--gif needs a value"},
      {{"--gif="}, "--gif needs a file name"},
      {{"--gif-every", "0"}, "--gif-every: '0' is out of range (1 to 1000000)"},
      {{"--gif-every", "1000001"}, "--gif-every: '1000001' is out of range (1 to 1000000)"},
      {{"--gif-every", "-3"}, "--gif-every wants a whole number from 1 to 1000000, not '-3'"},
  };
  for (const auto& [args, message] : bad) {
    const auto parsed = parse(args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << args[0];
    EXPECT_EQ(std::get<UsageError>(parsed).message, message);
  }
}

}  // namespace
}  // namespace boxel
