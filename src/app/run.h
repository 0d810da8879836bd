#pragma once
// One run of the program from start to exit status.

#include "app/host.h"
#include "app/options.h"

namespace boxel {

// Exit statuses of a run.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitOutputFailed = 1;
inline constexpr int kExitFatal = 5;

// Runs the program; returns its exit status. A stop signal ends the run cleanly, after which
// the process is ended by that signal (not returned).
int runBoxel(const Options& options, Host& host);

}  // namespace boxel
