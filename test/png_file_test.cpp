// The screenshot file: what the PNG holds, and how writing it fails.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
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

namespace boxel {
namespace {

namespace fs = std::filesystem;

// Into a file at `path`, as the program writes it.
void writeScreenshotFile(const std::string& path, const Screen& screen) {
  OutputFile file(path);
  writeScreenshotPng(file, screen);
}

// What a PNG file holds, as libpng reads it back.
struct DecodedPng {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  png_color palette[256] = {};
  int paletteSize = 0;
  png_byte pixels[kScreenWidth * kScreenHeight] = {};
};

// Plain data only between setjmp and libpng's longjmp.
bool decodeInto(std::FILE* file, DecodedPng& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out.width, &out.height, &out.bitDepth, &out.colourType, nullptr, nullptr, nullptr);
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &out.paletteSize) != 0) {
    for (int i = 0; i < out.paletteSize && i < 256; ++i) out.palette[i] = palette[i];
  }
  if (out.width != kScreenWidth || out.height != kScreenHeight || out.bitDepth != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  for (png_uint_32 y = 0; y < out.height; ++y) png_read_row(png, &out.pixels[y * kScreenWidth], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::unique_ptr<DecodedPng> decode(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  auto decoded = std::make_unique<DecodedPng>();
  const bool ok = decodeInto(file, *decoded);
  std::fclose(file);
  return ok ? std::move(decoded) : nullptr;
}

std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  return names;
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/boxel_png_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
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
  void TearDown() override { fs::remove_all(directory_); }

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

  fs::path directory_;
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>();
};

TEST_F(PngFile, HoldsTheAttributesAndTheRegistersAsAnIndexedImage) {
  const fs::path path = directory_ / "shot.png";
  writeScreenshotFile(path, *screen_);

  const auto png = decode(path);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width, 320u);
  EXPECT_EQ(png->height, 200u);
  EXPECT_EQ(png->bitDepth, 8);
  EXPECT_EQ(png->colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png->paletteSize, 256);
  for (int i = 0; i < 256; ++i) {
    const Rgb6 reg = screen_->palette[static_cast<std::size_t>(i)];
    const png_color got = png->palette[i];
    EXPECT_EQ(got.red, intensityOfLevel(reg.red)) << "register " << i;
    EXPECT_EQ(got.green, intensityOfLevel(reg.green)) << "register " << i;
    EXPECT_EQ(got.blue, intensityOfLevel(reg.blue)) << "register " << i;
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(png->pixels[y * kScreenWidth + x], screen_->at(x, y)) << "pixel " << x << "," << y;
    }
  }
}

// A page in the browser has no files: it takes the same bytes from memory.
TEST_F(PngFile, TheBytesMadeInMemoryAreThoseOfTheFile) {
  const fs::path path = directory_ / "shot.png";
  writeScreenshotFile(path, *screen_);
  const std::vector<std::uint8_t> bytes = screenshotPngBytes(*screen_);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), contentsOf(path));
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
  const auto png = decode(path);
  ASSERT_NE(png, nullptr);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(static_cast<int>(levels[i].first));
    EXPECT_EQ(png->palette[i].red, levels[i].second);
    EXPECT_EQ(png->palette[i].green, levels[i].second);
    EXPECT_EQ(png->palette[i].blue, levels[i].second);
  }
}

TEST_F(PngFile, ReplacesAnExistingFileKeepingItsModeAndLeavesNothingElse) {
  const fs::path path = directory_ / "shot.png";
  std::ofstream(path) << "old";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  writeScreenshotFile(path, *screen_);
  EXPECT_NE(decode(path), nullptr);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(entriesOf(directory_), std::vector<std::string>{"shot.png"});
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
  EXPECT_NE(decode(real), nullptr);
}

TEST_F(PngFile, FailsInAMissingDirectory) {
  expectFailure((directory_ / "missing" / "shot.png").string());
  EXPECT_TRUE(entriesOf(directory_).empty());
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
  EXPECT_TRUE(entriesOf(directory_).empty());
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

  EXPECT_EQ(contentsOf(path), "old");
  EXPECT_EQ(entriesOf(directory_), std::vector<std::string>{"shot.png"});
}

}  // namespace
}  // namespace boxel
