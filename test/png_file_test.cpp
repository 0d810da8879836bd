// The screenshot file: what the PNG holds, and how writing it fails.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/output_file_error.h"
#include "host/files/output_file.h"
#include "host/files/png_file.h"
#include "host/picture/palette_lookup.h"
#include "support/image_files.h"
#include "support/scratch_files.h"

namespace boxel {
namespace {

namespace fs = std::filesystem;

// Into a file at `path`, as the program writes it.
void writeScreenshotFile(const std::string& path, const Screen& screen) {
  OutputFile file(path);
  writeScreenshotPng(file, screen);
}

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(directory_.empty());
    // A screen whose pixels and registers all differ, so that any mix-up shows.
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) screen_->at(x, y) = static_cast<Attribute>((x * 7 + y * 13) & 0xFF);
    }
    for (int i = 0; i < 256; ++i) {
      screen_->palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 64),
                                                       static_cast<std::uint8_t>((i / 4) % 64),
                                                       static_cast<std::uint8_t>(63 - i % 64)};
    }
    screen_->mode = ScreenMode::Graphics;
  }

  // Expects writing to `path` to fail, naming the path in the message.
  void expectFailure(const std::string& path) {
    try {
      writeScreenshotFile(path, *screen_);
      ADD_FAILURE() << "writing " << path << " succeeded";
    } catch (const OutputFileError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
      EXPECT_EQ(error.path(), path);
    }
  }

  test::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>();
};

TEST_F(PngFile, HoldsTheAttributesAndTheRegistersAsAnIndexedImage) {
  const fs::path path = directory_ / "shot.png";
  writeScreenshotFile(path, *screen_);

  test::RgbPicture png;
  ASSERT_TRUE(test::readPng(path, png));
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(png.palette[i], test::rgbOf(screen_->palette[i])) << "register " << i;
  ASSERT_EQ(png.indices.size(), std::size_t{kScreenWidth} * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(png.indexAt(x, y), screen_->at(x, y)) << "pixel " << x << "," << y;
    }
  }
}

// A page in the browser has no files: it takes the same bytes from memory.
TEST_F(PngFile, TheBytesMadeInMemoryAreThoseOfTheFile) {
  const fs::path path = directory_ / "shot.png";
  writeScreenshotFile(path, *screen_);
  const std::vector<std::uint8_t> bytes = screenshotPngBytes(*screen_);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), test::readWhole(path));
  // Another screen gives other bytes: the memory copy is made from the screen it is given.
  screen_->at(5, 5) ^= 1;
  EXPECT_NE(screenshotPngBytes(*screen_), bytes);
}

TEST_F(PngFile, LevelsBecomeBytesRoundedToNearest) {
  // Registers 0..3 carry the levels 0, 1, 62 and 63 in red, green and blue alike.
  const std::pair<std::uint8_t, png_byte> levels[] = {{0, 0}, {1, 4}, {62, 251}, {63, 255}};
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t level = levels[i].first;
    screen_->palette[static_cast<std::size_t>(i)] = {level, level, level};
  }
  const fs::path path = directory_ / "levels.png";
  writeScreenshotFile(path, *screen_);
  test::RgbPicture png;
  ASSERT_TRUE(test::readPng(path, png));
  ASSERT_GE(png.palette.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(static_cast<int>(levels[i].first));
    EXPECT_EQ(png.palette[i], levels[i].second * 0x010101u);
  }
}

TEST_F(PngFile, ReplacesAnExistingFileKeepingItsModeAndLeavesNothingElse) {
  const fs::path path = directory_ / "shot.png";
  std::ofstream(path) << "old";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  writeScreenshotFile(path, *screen_);
  test::RgbPicture png;
  EXPECT_TRUE(test::readPng(path, png));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(scratch_.names(), std::vector<std::string>{"shot.png"});
}

TEST_F(PngFile, ANewFileGetsTheUsualPermissions) {
  const mode_t old = ::umask(022);
  const fs::path path = directory_ / "new.png";
  writeScreenshotFile(path, *screen_);
  ::umask(old);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(PngFile, WritesThroughASymbolicLinkAndKeepsTheLink) {
  const fs::path real = directory_ / "real.png";
  const fs::path link = directory_ / "link.png";
  std::ofstream(real) << "old";
  fs::create_symlink(real, link);
  writeScreenshotFile(link, *screen_);
  EXPECT_TRUE(fs::is_symlink(link));
  test::RgbPicture png;
  EXPECT_TRUE(test::readPng(real, png));
}

TEST_F(PngFile, FailsInAMissingDirectory) {
  expectFailure((directory_ / "missing" / "shot.png").string());
  EXPECT_TRUE(scratch_.names().empty());
}

TEST_F(PngFile, FailsOnADirectory) { expectFailure(directory_.string()); }

TEST_F(PngFile, FailsOnADeviceThatIsFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  expectFailure("/dev/full");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));  // written to, never replaced
}

TEST_F(PngFile, FailsInAReadOnlyDirectory) {
  ASSERT_EQ(::chmod(directory_.c_str(), 0555), 0);
  const std::string path = (directory_ / "shot.png").string();
  if (::geteuid() != 0) {
    expectFailure(path);
  } else {
    // Root writes into read-only directories: the write is tried by a child that has given
    // up root for the unprivileged user, and its exit status tells what happened.
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
      try {
        writeScreenshotFile(path, *screen_);
      } catch (const OutputFileError& error) {
        ::_exit(error.path() == path ? 0 : 3);
      }
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written; 2: could not give up root; 3: another file named";
  }
  ::chmod(directory_.c_str(), 0755);
  EXPECT_TRUE(scratch_.names().empty());
}

// A file size limit makes the write fail after the temporary file exists: it must be removed,
// and the file it was to replace left as it was.
TEST_F(PngFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const fs::path path = directory_ / "shot.png";
  std::ofstream(path) << "old";

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 100;  // less than the palette chunk alone
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  expectFailure(path.string());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(test::readWhole(path), "old");
  EXPECT_EQ(scratch_.names(), std::vector<std::string>{"shot.png"});
}

}  // namespace
}  // namespace boxel
