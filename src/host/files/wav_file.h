#pragma once
// A RIFF WAVE file of 16-bit signed mono PCM at 48000 samples per second, streamed out as the
// tones play.
//
// A regular file (new or existing, a symbolic link followed to the file it names) is written
// under a temporary name beside it and renamed over it only when complete, so an interrupted
// or failed run never leaves a truncated file behind and an existing file stays as it was.
// A target that exists but is not a regular file (a pipe, a terminal, /dev/null, a device) is
// written directly and never replaced: it starts with the header of an open-ended stream
// (both size fields 0xFFFFFFFF, as readers of piped WAV data expect), and when the target
// can be written again where it started (a block device; a regular file behind a descriptor
// that does not append, as `--wav /dev/stdout >a.wav` gives) the real sizes are filled in at
// the end.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "timing/tone_engine.h"

namespace boxel {

class OutputFile;

// The recording could not be written; the message names the file and the reason.
class WavFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WavFile final : public SampleSink {
 public:
  // Opens the target (or its temporary file) and writes the header; throws WavFileError when
  // it cannot.
  explicit WavFile(std::string path);
  // Removes the temporary file when finish() was never reached.
  ~WavFile() override;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Appends samples. A failure to write them, or samples that would make the file longer than
  // its size fields can count, throws OutputFileError naming the file, once: the run ends at
  // once, and later samples are ignored.
  void write(const std::int16_t* samples, std::size_t count) override;
  // Appends `count` samples of silence: skipped over in a regular file (a hole that reads as
  // zeros), written out to a pipe or device, where a stop signal ends the recording there.
  // Fails as write() does.
  void writeSilence(std::uint64_t count) override;
  // Completes the header and puts the file in place. Throws WavFileError on any failure so far
  // that write() has not already thrown (a temporary file is then removed). Does nothing a
  // second time.
  void finish();

  const std::string& path() const { return path_; }
  // The most samples the file can hold: what its size fields can count, or none for a stream
  // (which takes any number, its header left open-ended).
  std::optional<std::uint64_t> mostSamples() const;
  // Fails the recording as too long for the file (OutputFileError, thrown once): the run has
  // reached the moment where it would pass mostSamples().
  [[noreturn]] void failTooLong();

 private:
  void fail(const std::string& message);
  bool writeBytes(const void* data, std::size_t size);
  bool roomFor(std::uint64_t bytes);
  bool skipPendingSilence();
  [[noreturn]] void throwFailure();
  void completeHeader();

  std::string path_;
  std::unique_ptr<OutputFile> file_;
  bool direct_ = false;  // writing straight into a target that is not a regular file
  std::uint64_t dataBytes_ = 0;
  std::uint64_t pendingSilence_ = 0;  // bytes of silence skipped at the end, not yet in the file
  std::string failure_;               // the first thing that went wrong, empty while all is well
  bool reported_ = false;             // failure_ has been thrown by write()
  bool cut_ = false;                  // a stop signal ended the stream; nothing more is written
  bool finished_ = false;
};

}  // namespace boxel
