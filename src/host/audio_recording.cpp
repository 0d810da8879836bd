/*
 * A background thread started at construction moves samples from the ring into the WAV file every
 * 20 milliseconds. stop(), which the destructor also runs, ends that thread, writes what remains
 * and notes any dropped samples in the file.
 */
#include "host/audio_recording.h"

#include <array>
#include <chrono>
#include <string>

namespace boxel {

AudioRecording::AudioRecording(WavFile& file) : file_(file), writer_([this] { run(); }) {}

AudioRecording::~AudioRecording() { stop(); }

void AudioRecording::run() {
  while (!stopping_.load(std::memory_order_acquire)) {
    drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void AudioRecording::drain() {
  std::array<std::int16_t, 4096> block;
  for (std::size_t got; (got = ring_.pop(block.data(), block.size())) > 0;) {
    file_.write(block.data(), got);
  }
}

void AudioRecording::stop() {
  if (!writer_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  writer_.join();
  // Drains once more after the join, so samples pushed after the thread's last pass still reach
  // the file.
  drain();
  if (ring_.dropped() > 0) {
    file_.markIncomplete(std::to_string(ring_.dropped()) +
                         " samples were lost because the disk could not keep up with");
  }
}

}  // namespace boxel
