#pragma once
// One run of the program from start to exit status.

#include "app/host.h"
#include "app/options.h"

namespace boxel {

// Exit statuses of the program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitOutputFailed = 1;
inline constexpr int kExitUsage = 2;  // the command line (or the page's address) could not be read; no run
inline constexpr int kExitFatal = 5;

// Runs the program; returns its exit status. A stop signal ends the run cleanly, after which
// the process is ended by that signal (not returned).
int runBoxel(const Options& options, Host& host);

// Ends the process at once when the display is lost in the middle of a run, from wherever the
// display found out (inside the display library, which cannot be returned into). windowClosed:
// the display server still runs and only this program's window or connection was taken away,
// which ends the run as a closed window does (every output written, status 0, or the end by a
// stop signal that came first, which also cut the connection); otherwise the
// display is gone, a fatal error ("Illegal function call in display: DETAIL", nothing kept,
// status 5). The display is not touched again. Outside a run it ends as that fatal error.
[[noreturn]] void endRunWithoutDisplay(bool windowClosed, const char* detail);

}  // namespace boxel
