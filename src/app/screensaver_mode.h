#pragma once
// Screensaver mode: Boxel draws into a window that belongs to someone else (a screensaver
// daemon's, or the root window) and that no key can reach.

#include <optional>

#include "app/command_line.h"

namespace boxel {

// The environment variable in which a screensaver daemon names the window to draw in.
inline constexpr const char* kScreensaverWindowVariable = "XSCREENSAVER_WINDOW";

// True when the run draws into an existing window (--window-id, --root or the daemon's).
bool inScreensaverMode(const Options& options);

// Takes the daemon's window from `daemonWindow` (the value of XSCREENSAVER_WINDOW, or null
// when unset) unless --window-id names one or --window or --headless asks for something else,
// and, when the run draws into an existing window, adapts the options to a run without
// keyboard or sound: no sound device, no command tail (so no palette test pattern, which would
// wait for a key forever), and a key for the title screen at clock 0, before every scripted
// key, so that the title's wait takes no time. (The host keeps the title off the display: the
// first picture shown is the drawing.) A malformed daemon window id is a usage error.
std::optional<UsageError> applyScreensaverMode(Options& options, const char* daemonWindow);

}  // namespace boxel
