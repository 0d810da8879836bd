#pragma once
// The X11 side of drawing into a window that Boxel did not create (screensaver mode): finding
// and checking the window, keeping X errors about it from ending the process, and asking for
// its size and exposure events, which SDL does not select on a window it adopts.
//
// Kept apart from the X headers, whose macros (None, Window, Status...) clash with other code.

#include <optional>
#include <string>

#include "host/sdl/window_system.h"

namespace boxel::x11 {

// The window to draw in, or why there is none to use.
struct WindowLookup {
  X11WindowId window = 0;
  std::string problem;  // empty when `window` can be drawn in
};

// Looks up `id` on the X display named by DISPLAY, or the default screen's root window when
// no id is given. A window that does not exist, or that takes input only, is a problem.
WindowLookup findWindow(std::optional<X11WindowId> id);

// Makes X errors harmless for the rest of the run: Xlib's default ends the process on any
// error, which a window that its owner destroys (or an id that was never valid) must not do.
// An error about `watched` marks it gone. Calls must pair; the handler found is put back.
void tolerateErrors(X11WindowId watched);
void stopToleratingErrors();
// True once an error said the watched window no longer exists.
bool watchedWindowGone();

// From now on, a broken connection to an X server (the server gone, or this client's connection
// closed by another client, as `xdotool windowkill` does) calls `lost` instead of Xlib's default,
// which prints its own lines and exits with status 1. `lost` is told whether the server still
// answers a new connection (then only this client was cut off) and a line naming the display.
// It must not return: Xlib cannot go on with the connection, and would exit itself.
void onConnectionLost(void (*lost)(bool serverAnswers, const char* detail));

// True when `event` (from SDL's window manager event) tells that `window` was destroyed.
bool isDestroyOf(const X11Event& event, X11WindowId window);

// Waits until the X server has answered every request sent on `display`, so that errors about
// them are handled now, while they are still tolerated.
void settle(X11Connection* display);

// Selects size, map and exposure events for `window` on `display` (SDL's X connection), so that
// the adopted window's changes reach SDL's event queue.
void selectWindowEvents(X11Connection* display, X11WindowId window);

// True when a window manager runs on the X display that DISPLAY names (asked on a connection
// of its own, made and closed here): one that announces itself as window managers following
// the desktop conventions do. False also when the display cannot be opened.
bool windowManagerRunning();

// The widths of the frame a window manager puts around a window: its title bar and borders.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager will give `window` (on `connection`), asked for before
// the window is mapped, as the desktop conventions allow (_NET_REQUEST_FRAME_EXTENTS), and
// waited for at most timeoutMs milliseconds. Nothing when no window manager that offers it
// runs, or none answered in time.
std::optional<FrameExtents> requestFrameExtents(X11Connection* connection, X11WindowId window, int timeoutMs);

// Moves and sizes a window that is not mapped yet, its place and size for the window manager to
// take when it maps it: a window mapped full screen gets them back when it leaves full screen.
// (x, y) is where the frame's top left corner goes.
void placeUnmappedWindow(X11Connection* connection, X11WindowId window, int x, int y, int width, int height);

}  // namespace boxel::x11
