/*
 * Streams mono 16-bit PCM to a temporary file beside the target, behind a 44-byte header whose
 * sizes start at zero. write() appends samples in little-endian order and counts their bytes;
 * finish() rewrites the header with the final count, closes the file and renames it over the
 * target. Failures after construction are not thrown at once: the first is kept in failure_, later
 * writes are skipped, and finish() throws it after discard() has closed and removed the temporary,
 * which the destructor also does when finish() was never called.
 */
#include "host/wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "timing/square_wave.h"

namespace boxel {
namespace {

// 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
constexpr std::size_t kHeaderBytes = 44;
// The RIFF size fields are 32-bit: the data must leave room for the rest of the header.
constexpr std::uint64_t kMostDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Low byte first; e.g. 0x1234 over 2 bytes gives 0x34, 0x12.
void putLittle(unsigned char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::array<unsigned char, kHeaderBytes> header(std::uint32_t dataBytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  constexpr std::uint32_t kBytesPerSample = 2;
  std::memcpy(&h[0], "RIFF", 4);
  // Everything after the first 8 bytes: 36 of header plus the data, so 1000 data bytes give 1036.
  putLittle(&h[4], 36 + dataBytes, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  putLittle(&h[16], 16, 4);                             // fmt chunk size
  putLittle(&h[20], 1, 2);                              // PCM
  putLittle(&h[22], 1, 2);                              // mono
  putLittle(&h[24], kSampleRate, 4);                    // samples per second
  putLittle(&h[28], kSampleRate * kBytesPerSample, 4);  // bytes per second
  putLittle(&h[32], kBytesPerSample, 2);                // block alignment
  putLittle(&h[34], 16, 2);                             // bits per sample
  std::memcpy(&h[36], "data", 4);
  putLittle(&h[40], dataBytes, 4);
  return h;
}

// Keeps the trailing slash, so "out/a.wav" gives "out/"; a bare name gives "", the current
// directory.
std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

}  // namespace

WavFile::WavFile(std::string path) : path_(std::move(path)) {
  // A fresh name beside the target, created exclusively so nothing already there (a file or
  // a planted link) is followed or overwritten; the mode is that of any new file under umask.
  int fd = -1;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // Only a name that already exists leads to another try, with the stamp's low 24 bits plus the
  // attempt; any other error stops at once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary_ = directoryOf(path_) + ".boxel-wav-" + std::to_string(getpid()) + "-" +
                 std::to_string((stamp + attempt) & 0xFFFFFF) + ".tmp";
    fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // errno is saved before clearing the name and building the message can change it.
    const int error = errno;
    temporary_.clear();
    throw WavFileError("cannot write \"" + path_ + "\": " + std::strerror(error));
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    close(fd);
    // No FILE owns the descriptor yet, so it is closed and the empty file removed here.
    unlink(temporary_.c_str());
    throw WavFileError("cannot write \"" + path_ + "\": " + std::strerror(error));
  }
  const auto h = header(0);  // sizes are filled in at the end
  // Recorded, not thrown: finish() reports it.
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) fail("cannot write", errno);
}

WavFile::~WavFile() {
  if (!finished_) discard();
}

void WavFile::fail(const std::string& what, int error) {
  // Only the first failure is kept; later ones are consequences of it.
  if (!failure_.empty()) return;
  failure_ = what + " \"" + path_ + "\"";
  if (error != 0) failure_ += std::string(": ") + std::strerror(error);
}

void WavFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

void WavFile::write(const std::int16_t* samples, std::size_t count) {
  if (file_ == nullptr || !failure_.empty() || count == 0) return;
  const std::uint64_t bytes = count * 2;
  // With the cap, the RIFF size 36 + dataBytes_ never exceeds 0xFFFFFFFF.
  if (dataBytes_ + bytes > kMostDataBytes) {
    fail("the recording is too long for a WAV file:", 0);
    return;
  }
  std::size_t written;
  // On a little-endian host the buffer is already in file order; otherwise each sample is written
  // byte-swapped.
  if constexpr (std::endian::native == std::endian::little) {
    written = std::fwrite(samples, 2, count, file_);
  } else {
    written = 0;
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char pair[2];
      putLittle(pair, static_cast<std::uint16_t>(samples[i]), 2);
      written += std::fwrite(pair, 2, 1, file_);
    }
  }
  if (written != count) fail("cannot write", errno);
  dataBytes_ += bytes;
}

void WavFile::finish() {
  if (finished_) return;
  finished_ = true;
  if (failure_.empty()) {
    // The cast cannot lose bits, as write() keeps dataBytes_ within kMostDataBytes.
    const auto h = header(static_cast<std::uint32_t>(dataBytes_));
    // The flush makes buffered write errors show here rather than being lost.
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size() || std::fflush(file_) != 0) {
      fail("cannot write", errno);
    }
  }
  if (failure_.empty()) {
    const int closed = std::fclose(file_);
    // Nulled at once so discard() cannot close the stream a second time.
    file_ = nullptr;
    if (closed != 0) {
      fail("cannot write", errno);
    } else if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      fail("cannot write", errno);
    } else {
      // Cleared so neither discard() nor the destructor unlinks the renamed name.
      temporary_.clear();
    }
  }
  if (!failure_.empty()) {
    discard();
    throw WavFileError(failure_);
  }
}

}  // namespace boxel
