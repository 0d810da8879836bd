// Wallpaper screenshots: the screen enlarged to any size as a VGA monitor shows it (4:3),
// with hard pixel edges and bars in the background colour, written as an RGB PNG.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "host/files/output_file.h"
#include "host/files/png_file.h"
#include "support/binary_run.h"
#include "support/image_files.h"
#include "support/parse_args.h"

namespace boxel {
namespace {

using test::BinaryRun;
using test::rgbOf;
using test::RgbPicture;
using test::ScratchDirectory;
namespace fs = std::filesystem;

// Into a file at `path`, as the program writes it.
void writeWallpaperFile(const std::string& path, const Screen& screen, int width, int height) {
  OutputFile file(path);
  writeWallpaperPng(file, screen, width, height);
}

struct Size {
  int width, height;
  // Where the 4:3 picture lands, worked out by hand.
  int pictureX, pictureY, pictureWidth, pictureHeight;
};

// The screen pixel under the centre of picture pixel i of `length` along an axis of `inputs`.
int sourceUnderCentre(int i, int length, int inputs) {
  return static_cast<int>(std::floor((i + 0.5) * inputs / length));
}

// Checks every pixel of the wallpaper: in the picture, the colour of the screen pixel under its
// centre (colourAt(x, y) of the screen); outside it, the bar colour.
void expectWallpaper(const RgbPicture& wallpaper, const Size& size, std::uint32_t bar, auto colourAt) {
  ASSERT_EQ(wallpaper.width, size.width);
  ASSERT_EQ(wallpaper.height, size.height);
  EXPECT_EQ(wallpaper.colourType, 2) << "RGB";
  int wrong = 0;
  for (int y = 0; y < size.height && wrong < 5; ++y) {
    for (int x = 0; x < size.width && wrong < 5; ++x) {
      const int px = x - size.pictureX;
      const int py = y - size.pictureY;
      const bool inPicture = px >= 0 && px < size.pictureWidth && py >= 0 && py < size.pictureHeight;
      const std::uint32_t want = inPicture ? colourAt(sourceUnderCentre(px, size.pictureWidth, kScreenWidth),
                                                      sourceUnderCentre(py, size.pictureHeight, kScreenHeight))
                                           : bar;
      if (wallpaper.at(x, y) != want) {
        ADD_FAILURE() << "pixel " << x << "," << y << (inPicture ? " (picture)" : " (bar)") << ": " << std::hex
                      << wallpaper.at(x, y) << " instead of " << want;
        ++wrong;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The binary: a wallpaper against the indexed screenshot of the same run

TEST(WallpaperOfARun, EnlargesTheIndexedScreenshotOfTheSameRun) {
  ScratchDirectory scratch;
  const std::vector<std::string> run = {"--headless", "--time-of-day", "07:30:00.00", "--keys",
                                        "0:x",        "--frames",      "3000"};
  auto shoot = [&](const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"--screenshot", (scratch / name).string()});
    const BinaryRun result = test::runBoxelBinary(args, scratch.path());
    EXPECT_EQ(result.status, 0) << result.errors;
    RgbPicture picture;
    EXPECT_TRUE(test::readPng(scratch / name, picture)) << name;
    return picture;
  };
  const RgbPicture indexed = shoot("indexed.png", {});
  ASSERT_EQ(indexed.colourType, 3) << "without a size the screenshot stays indexed";
  ASSERT_EQ(indexed.width, kScreenWidth);

  for (const Size& size : {Size{1600, 1200, 0, 0, 1600, 1200}, Size{1920, 1080, 240, 0, 1440, 1080}}) {
    const std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(text);
    const RgbPicture wallpaper = shoot(text + ".png", {"--screenshot-size", text});
    // The bars show register 0, the first colour of the indexed file.
    expectWallpaper(wallpaper, size, indexed.palette.at(0), [&](int x, int y) { return indexed.at(x, y); });
  }
}

// ---------------------------------------------------------------------------------------------
// The picture itself, from a screen made for the purpose

class Wallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_->mode = ScreenMode::Graphics;
    // Neighbouring pixels always differ, so a pixel taken from the wrong place shows.
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) screen_->at(x, y) = static_cast<Attribute>(1 + (x * 3 + y * 5) % 255);
    }
    for (int i = 0; i < 256; ++i) {
      screen_->palette[static_cast<std::size_t>(i)] = {
          static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>((i * 7) % 64)};
    }
    screen_->palette[0] = {10, 40, 20};  // the background: only the bars show it
  }

  ScratchDirectory scratch_;
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>();
};

TEST_F(Wallpaper, KeepsFourToThreeWithBarsOfTheBackgroundColourAndHardPixels) {
  const std::vector<Size> sizes = {
      {1600, 1200, 0, 0, 1600, 1200},    // 4:3: no bars, 5 x 6 output pixels to a screen pixel
      {1920, 1080, 240, 0, 1440, 1080},  // wide: bars left and right
      {1000, 1000, 0, 125, 1000, 750},   // tall: bars above and below
      {333, 77, 115, 0, 103, 77},        // sizes that do not divide: 103 = 77 x 4/3 rounded
      {16, 16, 0, 2, 16, 12},            // the smallest
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const fs::path path = scratch_ / "wall.png";
    writeWallpaperFile(path, *screen_, size.width, size.height);
    RgbPicture wallpaper;
    ASSERT_TRUE(test::readPng(path, wallpaper));
    expectWallpaper(wallpaper, size, rgbOf(screen_->palette[0]),
                    [&](int x, int y) { return rgbOf(screen_->palette[screen_->at(x, y)]); });
  }
}

TEST_F(Wallpaper, EveryScreenPixelGetsItsShareOfTheOutput) {
  // At 1600 x 1200 every screen pixel is exactly 5 across and 6 down.
  const fs::path path = scratch_ / "wall.png";
  writeWallpaperFile(path, *screen_, 1600, 1200);
  RgbPicture wallpaper;
  ASSERT_TRUE(test::readPng(path, wallpaper));
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 199}, std::pair{155, 103}, std::pair{7, 190}}) {
    const std::uint32_t colour = rgbOf(screen_->palette[screen_->at(x, y)]);
    for (int dy = 0; dy < 6; ++dy) {
      for (int dx = 0; dx < 5; ++dx) EXPECT_EQ(wallpaper.at(x * 5 + dx, y * 6 + dy), colour) << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The command line

using test::parse;

TEST(ScreenshotSizeOption, TakesWidthByHeightWithinLimits) {
  EXPECT_FALSE(std::get<Options>(parse({})).screenshotSize.has_value());
  const std::vector<std::pair<std::string, PictureSize>> good = {
      {"1920x1080", {1920, 1080}}, {"16x16", {16, 16}}, {"16384x16384", {16384, 16384}}};
  for (const auto& [text, size] : good) {
    const auto parsed = parse({"--screenshot", "a.png", "--screenshot-size", text});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << text;
    EXPECT_EQ(std::get<Options>(parsed).screenshotSize, size);
  }

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"1920", "'1920' is not WIDTHxHEIGHT (for example 1920x1080)"},
      {"1920X1080", "'1920X1080' is not WIDTHxHEIGHT (for example 1920x1080)"},
      {"x1080", "'x1080' is not WIDTHxHEIGHT (for example 1920x1080)"},
      {"1920x", "'1920x' is not WIDTHxHEIGHT (for example 1920x1080)"},
      {"1920x1080x2", "'1920x1080x2' is not WIDTHxHEIGHT (for example 1920x1080)"},
      {"15x100", " width: '15' is out of range (16 to 16384)"},
      {"100x16385", " height: '16385' is out of range (16 to 16384)"},
  };
  for (const auto& [text, message] : bad) {
    const auto parsed = parse({"--screenshot", "a.png", "--screenshot-size", text});
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << text;
    const std::string want = message.starts_with(" ") ? "--screenshot-size" + message : "--screenshot-size: " + message;
    EXPECT_EQ(std::get<UsageError>(parsed).message, want);
  }
}

}  // namespace
}  // namespace boxel
