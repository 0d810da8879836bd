#include "host/files/wav_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/output_file_error.h"
#include "base/signals.h"
#include "host/files/output_file.h"
#include "timing/square_wave.h"

namespace boxel {
namespace {

constexpr std::size_t kHeaderBytes = 44;
// The RIFF size fields are 32-bit: the data must leave room for the rest of the header.
constexpr std::uint64_t kMostDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);
// How much silence goes out to a target that cannot skip it in one write.
constexpr std::size_t kSilenceBlockBytes = std::size_t{64} * 1024;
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
  direct_ = file_->isStream();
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

// A failure while samples come in ends the run at once: it is thrown to the program the first
// time, and finish() does not report it again.
void WavFile::throwFailure() {
  reported_ = true;
  // The unfinished file goes at once, and the room it took on the disk with it, so that the
  // other outputs written as the run ends find it.
  file_->abandon();
  throw OutputFileError::withMessage(path_, failure_);
}

// A regular file holds at most what its 32-bit size fields can count; the bytes that would pass
// that are refused before any of them is written.
bool WavFile::roomFor(std::uint64_t bytes) {
  if (direct_ || dataBytes_ + bytes <= kMostDataBytes) return true;
  fail(OutputFileError(path_, "the recording would be longer than the 4 GiB (12 h 25 min) a WAV file can hold").what());
  return false;
}

std::optional<std::uint64_t> WavFile::mostSamples() const {
  if (direct_) return std::nullopt;
  return kMostDataBytes / 2;
}

void WavFile::failTooLong() {
  roomFor(kMostDataBytes + 1);
  if (failure_.empty() || !file_) throw OutputFileError(path_, "the recording would be too long");
  throwFailure();
}

void WavFile::write(const std::int16_t* samples, std::size_t count) {
  if (!file_ || !failure_.empty() || cut_ || count == 0) return;
  const std::uint64_t bytes = count * 2;
  if (!roomFor(bytes) || !skipPendingSilence()) throwFailure();
  if constexpr (std::endian::native == std::endian::little) {
    if (!writeBytes(samples, bytes)) throwFailure();
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char pair[2];
      putLittle(pair, static_cast<std::uint16_t>(samples[i]), 2);
      if (!writeBytes(pair, 2)) throwFailure();
    }
  }
  dataBytes_ += bytes;
}

void WavFile::writeSilence(std::uint64_t count) {
  if (!file_ || !failure_.empty() || cut_ || count == 0) return;
  const std::uint64_t bytes = count * 2;
  if (!roomFor(bytes)) throwFailure();
  if (!direct_) {
    // A regular file skips the silence: it reads as zeros, takes no room until written over,
    // and costs nothing however long the pause was.
    pendingSilence_ += bytes;
    dataBytes_ += bytes;
    return;
  }
  // A pipe or device takes every byte. A stop signal ends the stream where it finds it.
  static const std::array<unsigned char, kSilenceBlockBytes> zeros{};
  for (std::uint64_t left = bytes; left > 0;) {
    if (stopSignal() != 0) {
      cut_ = true;
      return;
    }
    const std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    if (!writeBytes(zeros.data(), block)) throwFailure();
    dataBytes_ += block;
    left -= block;
  }
}

// Moves past the silence skipped so far, so that the next samples land after it.
bool WavFile::skipPendingSilence() {
  if (pendingSilence_ == 0) return true;
  if (::lseek(file_->descriptor(), static_cast<off_t>(pendingSilence_), SEEK_CUR) < 0) {
    fail(OutputFileError(path_, std::strerror(errno)).what());
    return false;
  }
  pendingSilence_ = 0;
  return true;
}

// Puts the real sizes into the header at the start of the file. A stream that cannot be
// written again from its start (a pipe, a terminal, a descriptor) keeps its open-ended header,
// as does a stream longer than the size fields can count.
void WavFile::completeHeader() {
  if (!file_->canRewrite() || file_->cut() || (direct_ && dataBytes_ > kMostDataBytes)) return;
  // Silence at the end is not yet part of the file: its length says it is.
  if (pendingSilence_ > 0 && ::ftruncate(file_->descriptor(), static_cast<off_t>(kHeaderBytes + dataBytes_)) != 0) {
    fail(OutputFileError(path_, std::strerror(errno)).what());
    return;
  }
  pendingSilence_ = 0;
  const auto h = sizedHeader(dataBytes_);
  ssize_t written;
  do {
    written = ::pwrite(file_->descriptor(), h.data(), h.size(), static_cast<off_t>(file_->start()));
  } while (written < 0 && errno == EINTR);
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
  if (!failure_.empty() && !reported_) throw WavFileError(failure_);
}

}  // namespace boxel
