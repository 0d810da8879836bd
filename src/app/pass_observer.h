#pragma once
// Told at the top of every pass of the frame loop, before anything of the pass happens.
// Recordings that take the screen pass by pass use it.

#include <cstdint>

namespace boxel {

class PassObserver {
 public:
  virtual ~PassObserver() = default;
  // passNumber counts from 1; the screen shows what the previous passes drew.
  virtual void passBegins(std::uint64_t passNumber) = 0;
};

}  // namespace boxel
