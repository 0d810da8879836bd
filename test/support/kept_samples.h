#pragma once
// A sample sink that keeps every sample written to it, silences as zeros (the sink's default).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "timing/tone_engine.h"

namespace boxel::test {

class KeptSamples final : public SampleSink {
 public:
  void write(const std::int16_t* samples, std::size_t count) override {
    all.insert(all.end(), samples, samples + count);
  }
  std::vector<std::int16_t> all;
};

}  // namespace boxel::test
