#pragma once
// SIGINT, SIGTERM and SIGHUP only raise a flag; the run's clock looks at it whenever it
// waits or catches up and ends the run cleanly from the program's own thread.

#include <csignal>

namespace boxel {

void installStopSignals();
// The signal that asked the program to stop, or 0.
int stopSignal();
// A descriptor that becomes readable when a stop signal arrives (and stays so), for a wait on
// descriptors that a signal does not end by itself; -1 before installStopSignals.
int stopSignalWakeFd();
// A write into a pipe nobody reads any more (SIGPIPE) or beyond the file-size limit (SIGXFSZ)
// fails with its error (EPIPE, EFBIG) instead of ending the process, so that it is an output
// that could not be written like any other: named, and the other outputs kept.
void failWritesInsteadOfSignals();
// Ends the process the way the signal would have, once the display and terminal are restored.
[[noreturn]] void reraiseStopSignal(int signal);

}  // namespace boxel
