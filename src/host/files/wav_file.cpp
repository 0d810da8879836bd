#include "host/files/wav_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/output_file_error.h"
#include "host/files/output_file.h"
#include "timing/square_wave.h"

namespace boxel {
namespace {

constexpr std::size_t kHeaderBytes = 44;
// The RIFF size fields are 32-bit: the data must leave room for the rest of the header.
constexpr std::uint64_t kMostDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);
// Both size fields of a stream whose length is not known while it is written.
constexpr std::uint32_t kOpenEnded = 0xFFFFFFFF;

void putLittle(unsigned char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::array<unsigned char, kHeaderBytes> header(std::uint32_t riffBytes, std::uint32_t dataBytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  constexpr std::uint32_t kBytesPerSample = 2;
  std::memcpy(&h[0], "RIFF", 4);
  putLittle(&h[4], riffBytes, 4);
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

std::array<unsigned char, kHeaderBytes> sizedHeader(std::uint64_t dataBytes) {
  const auto data = static_cast<std::uint32_t>(dataBytes);
  return header(static_cast<std::uint32_t>(kHeaderBytes - 8) + data, data);
}

}  // namespace

WavFile::WavFile(std::string path) : path_(std::move(path)) {
  try {
    file_ = std::make_unique<OutputFile>(path_);
  } catch (const OutputFileError& error) {
    throw WavFileError(error.what());
  }
  struct stat status {};
  direct_ = ::fstat(file_->descriptor(), &status) == 0 && !S_ISREG(status.st_mode);
  // A temporary file gets its sizes at the end; a direct target may never be rewound.
  const auto h = direct_ ? header(kOpenEnded, kOpenEnded) : sizedHeader(0);
  if (!writeBytes(h.data(), h.size())) {
    const std::string message = failure_;
    file_.reset();
    throw WavFileError(message);
  }
}

WavFile::~WavFile() = default;  // an unfinished OutputFile removes its temporary file

void WavFile::fail(const std::string& message) {
  if (failure_.empty()) failure_ = message;
}

bool WavFile::writeBytes(const void* data, std::size_t size) {
  try {
    file_->write(data, size);
    return true;
  } catch (const OutputFileError& error) {
    fail(error.what());
    return false;
  }
}

void WavFile::write(const std::int16_t* samples, std::size_t count) {
  if (!file_ || !failure_.empty() || count == 0) return;
  const std::uint64_t bytes = count * 2;
  if (!direct_ && dataBytes_ + bytes > kMostDataBytes) {
    fail("the recording is too long for a WAV file: " + path_);
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (!writeBytes(samples, bytes)) return;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char pair[2];
      putLittle(pair, static_cast<std::uint16_t>(samples[i]), 2);
      if (!writeBytes(pair, 2)) return;
    }
  }
  dataBytes_ += bytes;
}

// Puts the real sizes into the header at the start of the file. A direct target that cannot
// seek (a pipe, a terminal) keeps its open-ended header, as does a stream longer than the size
// fields can count.
void WavFile::completeHeader() {
  if (direct_ && dataBytes_ > kMostDataBytes) return;
  const auto h = sizedHeader(dataBytes_);
  ssize_t written;
  do {
    written = ::pwrite(file_->descriptor(), h.data(), h.size(), 0);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && direct_ && errno == ESPIPE) return;
  if (written != static_cast<ssize_t>(h.size())) {
    fail(OutputFileError(path_, written < 0 ? std::strerror(errno) : "short write").what());
  }
}

void WavFile::finish() {
  if (finished_) return;
  finished_ = true;
  if (failure_.empty()) completeHeader();
  if (failure_.empty()) {
    try {
      file_->commit();
    } catch (const OutputFileError& error) {
      fail(error.what());
    }
  }
  file_.reset();  // removes the temporary file of a failed recording
  if (!failure_.empty()) throw WavFileError(failure_);
}

}  // namespace boxel
