#include "host/sdl/short_slices.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace boxel {
namespace {

// The kernel's scheduling attributes (sched_setattr(2)); the C library has no wrapper.
struct SchedulingAttributes {
  std::uint32_t size;
  std::uint32_t policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtime;  // for the fair scheduler: the slice asked for, in nanoseconds
  std::uint64_t deadline;
  std::uint64_t period;
};

constexpr std::uint32_t kFairPolicy = 0;  // SCHED_OTHER
// Half a millisecond: longer than what such a thread does per wake-up, far shorter than the
// 3 ms an 8-core machine's fair scheduler gives by default.
constexpr std::uint64_t kSliceNs = 500'000;

}  // namespace

void askForShortTimeSlices() {
#if defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
  SchedulingAttributes attributes{};
  if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return;
  // Only for the fair scheduler: a thread made real-time (by the sound server's helper) keeps
  // that.
  if (attributes.policy != kFairPolicy) return;
  attributes.size = sizeof attributes;
  attributes.flags = 0;
  attributes.runtime = kSliceNs;
  syscall(SYS_sched_setattr, 0, &attributes, 0);
#endif
}

}  // namespace boxel
