// Where a recording goes: regular files are replaced whole or not at all, anything else that
// already exists (a pipe, a device) is written in place and never replaced.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/output_file_error.h"
#include "host/files/wav_file.h"
#include "support/scratch_files.h"

namespace boxel {
namespace {

namespace fs = std::filesystem;

std::uint32_t little32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A fresh directory per test, removed with everything in it.
class WavTarget : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  static void record(WavFile& wav, std::size_t samples) {
    const std::vector<std::int16_t> block(samples, 1234);
    wav.write(block.data(), block.size());
  }

  test::ScratchDirectory scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST_F(WavTarget, NewRegularFileHoldsTheSizesAndNothingElseIsLeft) {
  const fs::path path = dir_ / "tones.wav";
  WavFile wav(path);
  record(wav, 100);
  EXPECT_FALSE(fs::exists(path)) << "the target appears only when complete";
  // The file being written has no name yet (the file system here allows it), so a run killed
  // outright leaves nothing.
  EXPECT_TRUE(scratch_.names().empty());
  wav.finish();
  const std::string bytes = test::readWhole(path);
  ASSERT_EQ(bytes.size(), 244u);
  EXPECT_EQ(little32(bytes, 4), 236u);
  EXPECT_EQ(little32(bytes, 40), 200u);
  EXPECT_EQ(scratch_.names(), std::vector<std::string>{"tones.wav"});
}

// Silence costs no writing however long: a regular file skips it (a hole that reads as zeros),
// samples after it land after it, and silence at the end still counts in the sizes.
TEST_F(WavTarget, LongSilenceIsSkippedNotWritten) {
  const fs::path path = dir_ / "tones.wav";
  constexpr std::uint64_t kHour = 48000ull * 3600;
  WavFile wav(path);
  record(wav, 10);
  wav.writeSilence(kHour);
  record(wav, 10);
  wav.writeSilence(5);
  wav.finish();
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  const std::uint64_t dataBytes = 2 * (10 + kHour + 10 + 5);
  ASSERT_EQ(static_cast<std::uint64_t>(status.st_size), 44 + dataBytes);
  EXPECT_LT(status.st_blocks * 512, 1 << 20) << "the silence was written out";
  std::ifstream in(path, std::ios::binary);
  std::string header(44, 0);
  in.read(header.data(), 44);
  EXPECT_EQ(little32(header, 40), dataBytes);
  auto sampleAt = [&](std::uint64_t index) {
    in.seekg(static_cast<std::streamoff>(44 + 2 * index));
    std::array<unsigned char, 2> pair{};
    in.read(reinterpret_cast<char*>(pair.data()), 2);
    return static_cast<std::int16_t>(pair[0] | pair[1] << 8);
  };
  EXPECT_EQ(sampleAt(9), 1234);
  EXPECT_EQ(sampleAt(10), 0);
  EXPECT_EQ(sampleAt(10 + kHour - 1), 0);
  EXPECT_EQ(sampleAt(10 + kHour), 1234);
  EXPECT_EQ(sampleAt(10 + kHour + 10), 0);
}

// Samples beyond what the 32-bit sizes can count are refused before any is written: the run is
// told at once, by name, and the file is given up without a second message.
TEST_F(WavTarget, RecordingBeyondTheSizeFieldsFailsAtOnce) {
  const fs::path path = dir_ / "tones.wav";
  WavFile wav(path);
  wav.writeSilence(0x7FFFFF00);  // within the limit
  try {
    wav.writeSilence(48000);
    FAIL() << "a recording beyond 4 GiB was taken";
  } catch (const OutputFileError& error) {
    EXPECT_EQ(error.path(), path.string());
    EXPECT_NE(std::string(error.what()).find("cannot write " + path.string() + ": "), std::string::npos);
  }
  record(wav, 10);  // ignored after the failure
  EXPECT_NO_THROW(wav.finish());
  EXPECT_TRUE(scratch_.names().empty());
}

TEST_F(WavTarget, UnfinishedRecordingLeavesAnExistingFileAsItWas) {
  const fs::path path = dir_ / "tones.wav";
  std::ofstream(path) << "old";
  {
    WavFile wav(path);
    record(wav, 100);
  }
  EXPECT_EQ(test::readWhole(path), "old");
  EXPECT_EQ(scratch_.names(), std::vector<std::string>{"tones.wav"});
}

TEST_F(WavTarget, FailedWriteIsReportedAndRemoved) {
  const fs::path path = dir_ / "tones.wav";
  WavFile wav(path);
  // The file may not grow beyond 1000 bytes: the next write fails (EFBIG, with the signal that
  // would end the process ignored).
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small{1000, saved.rlim_max};
  auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The failure shows at the write that fails, or at the latest when the file is finished.
  std::string failure;
  try {
    record(wav, 1000);
    wav.finish();
  } catch (const std::exception& error) {  // OutputFileError from write(), WavFileError from finish()
    failure = error.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_FALSE(failure.empty()) << "no error";
  EXPECT_NE(failure.find(path.string()), std::string::npos) << failure;
  EXPECT_TRUE(scratch_.names().empty());
}

TEST_F(WavTarget, SymbolicLinkStaysAndItsFileGetsTheRecording) {
  const fs::path file = dir_ / "real.wav";
  const fs::path link = dir_ / "link.wav";
  std::ofstream(file) << "old";
  fs::create_symlink("real.wav", link);
  WavFile wav(link);
  record(wav, 10);
  wav.finish();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::readWhole(file).size(), 64u);
  EXPECT_EQ(scratch_.names(), (std::vector<std::string>{"link.wav", "real.wav"}));
}

TEST_F(WavTarget, UnwritablePathsAreReportedByNameAndCreateNothing) {
  const fs::path plain = dir_ / "plain";
  std::ofstream(plain) << "x";
  for (const fs::path& path : {dir_ / "no" / "such" / "tones.wav", plain / "tones.wav", dir_}) {
    SCOPED_TRACE(path.string());
    try {
      WavFile wav(path);
      FAIL() << "no error";
    } catch (const WavFileError& error) {
      EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(scratch_.names(), std::vector<std::string>{"plain"});
}

// A device is written through, never renamed over: it stays the same device afterwards.
// The devices are made in the test's own directory (root only), so that a regression could
// not replace the machine's /dev/null or /dev/full.
TEST_F(WavTarget, DevicesStayDevices) {
  const fs::path null = dir_ / "null";
  const fs::path full = dir_ / "full";
  if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
      ::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make device nodes here (not root?)";
  }
  {
    WavFile wav(null);
    record(wav, 1000);
    wav.finish();
  }
  try {
    WavFile wav(full);
    record(wav, 1000);
    wav.finish();
    FAIL() << "a full device took the recording";
  } catch (const WavFileError& error) {
    EXPECT_NE(std::string(error.what()).find(full.string()), std::string::npos) << error.what();
  }
  for (const fs::path& device : {null, full}) {
    struct stat status {};
    ASSERT_EQ(::stat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << device << " was replaced";
  }
  EXPECT_EQ(scratch_.names(), (std::vector<std::string>{"full", "null"}));
}

// A pipe cannot be rewound: the reader gets the open-ended header and then the samples.
TEST_F(WavTarget, PipeGetsAnOpenEndedStream) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = test::readWhole(pipe); });
  {
    WavFile wav(pipe);
    record(wav, 100);
    wav.finish();
  }
  reader.join();
  ASSERT_EQ(got.size(), 244u);
  EXPECT_EQ(got.substr(0, 4), "RIFF");
  EXPECT_EQ(little32(got, 4), 0xFFFFFFFFu);
  EXPECT_EQ(little32(got, 40), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<unsigned char>(got[44]) | static_cast<unsigned char>(got[45]) << 8, 1234);
  struct stat status {};
  ASSERT_EQ(::stat(pipe.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
}  // namespace boxel
