#pragma once
// A thread that sleeps nearly always and must run the moment it wakes (the sound device's,
// woken for its next buffer) asks the kernel for short time slices. The fair scheduler then
// lets it run at once when it wakes on a busy core, instead of after the slice of whatever runs
// there; its share of the processor stays what it was. Kernels before 6.12 accept the request
// and ignore it; where it is refused, nothing changes either. (Not for the program's thread: on
// a loaded machine the window's first picture came later with it, and keys no sooner.)

namespace boxel {

// Asks for short time slices for the calling thread, keeping its priority.
void askForShortTimeSlices();

}  // namespace boxel
