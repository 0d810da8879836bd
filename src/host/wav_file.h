#pragma once
// A RIFF WAVE file of 16-bit signed mono PCM at 48000 samples per second, streamed to disk.
// It is written under a temporary name in the target's directory and renamed over the
// target only when complete, so an interrupted run never leaves a truncated file behind.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "timing/tone_engine.h"

namespace boxel {

// The recording could not be written; the message names the file and the reason.
class WavFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WavFile final : public SampleSink {
 public:
  // Creates the temporary file next to `path`; throws WavFileError when it cannot.
  explicit WavFile(std::string path);
  // Removes the temporary file when finish() was never reached.
  ~WavFile() override;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Appends samples. A failure is remembered and reported by finish(), so that the program is
  // never stopped halfway by its recording.
  void write(const std::int16_t* samples, std::size_t count) override;
  // Completes the header, closes the file and renames it to its path. Throws WavFileError on
  // any failure so far (the temporary file is then removed). Does nothing a second time.
  void finish();
  // Marks the recording as incomplete for a reason that finish() will report.
  void markIncomplete(const std::string& reason) { fail(reason, 0); }

  const std::string& path() const { return path_; }

 private:
  void fail(const std::string& what, int error);
  void discard();

  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::uint64_t dataBytes_ = 0;
  std::string failure_;  // the first thing that went wrong, empty while all is well
  bool finished_ = false;
};

}  // namespace boxel
