#include "timing/tone_recorder.h"

namespace boxel {

ToneRecorder::ToneRecorder(SampleSink& sink) : sink_(sink) {}

void ToneRecorder::renderBefore(std::uint64_t moment) {
  while (wave_.nextPoint() < moment) {
    if (wave_.settled()) {
      // Silence up to the moment, however long: handed on as a count, not sample by sample.
      const std::uint64_t count = (moment - 1) / kUnitsPerSample - wave_.nextIndex();
      flush();
      sink_.writeSilence(count);
      wave_.skipSettled(count);
      return;
    }
    emitNext();
  }
}

void ToneRecorder::emitNext() {
  block_[filled_++] = wave_.next();
  if (filled_ == block_.size()) flush();
}

void ToneRecorder::flush() {
  if (filled_ > 0) sink_.write(block_.data(), filled_);
  filled_ = 0;
}

void ToneRecorder::generatorSet(Clocks at, std::uint16_t divisor) {
  const std::uint64_t moment = at * kUnitsPerClock;
  renderBefore(moment);
  wave_.set(moment, divisor);
}

void ToneRecorder::finish(Clocks end) {
  const std::uint64_t moment = end * kUnitsPerClock;
  renderBefore(moment);
  // The samples still owed lie at or after the last point reached and before the end.
  while (wave_.nextIndex() * kUnitsPerSample < moment) emitNext();
  flush();
}

}  // namespace boxel
