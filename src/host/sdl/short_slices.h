#pragma once
// Threads that sleep nearly always and must run the moment they wake (the program's thread,
// woken by a key; the sound device's, woken for its next buffer) ask the kernel for short
// time slices. The fair scheduler then lets such a thread run at once when it wakes on a busy
// core, instead of after the slice of whatever runs there; its share of the processor stays
// what it was. Kernels before 6.12 accept the request and ignore it; where it is refused,
// nothing changes either.

namespace boxel {

// Asks for short time slices for the calling thread, keeping its priority.
void askForShortTimeSlices();

}  // namespace boxel
