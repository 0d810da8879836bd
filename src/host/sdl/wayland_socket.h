#pragma once
// SDL's connection to the Wayland compositor, made here and handed to SDL, so that a stop
// signal can cut it.
//
// SDL and libwayland wait for the compositor without a time limit and without giving way to a
// signal (libwayland restarts its poll after one): SDL's video start-up, the window's creation
// and destruction and every change to or from full screen make round trips. Against a frozen
// compositor (stopped, or hung) those waits never end, and neither would a run told to stop.
// The socket is therefore connected here and passed to libwayland through WAYLAND_SOCKET, its
// documented way of taking a connected socket; a watcher thread holds a duplicate of it and
// shuts the socket down once a stop signal arrives. Every wait on it then ends at once, the
// connection reads as lost, and the run ends by the signal as at any stop.

#include <thread>

namespace boxel::wayland {

class StopCut {
 public:
  // Connects to the compositor that WAYLAND_DISPLAY names (in XDG_RUNTIME_DIR unless a path)
  // and puts the socket in WAYLAND_SOCKET for the next wl_display_connect, SDL's; from then on a
  // stop signal cuts the connection (SDL's start-up, cut off, would go on without the
  // compositor's globals: the start guards end the run instead, wayland_start_guards.h). Does
  // nothing when no socket can be connected: libwayland then reports that itself.
  explicit StopCut(int stopWakeFd);
  // Call once SDL's video has started: takes WAYLAND_SOCKET back (and closes the socket) if
  // nobody took it: SDL chose another video driver, or failed before connecting.
  void started();
  // Stops watching; the socket itself is SDL's to close.
  ~StopCut();
  StopCut(const StopCut&) = delete;
  StopCut& operator=(const StopCut&) = delete;

 private:
  int stopWakeFd_ = -1;
  int handed_ = -1;         // the socket as handed to libwayland
  int watched_ = -1;        // this side's duplicate of it
  int quit_[2] = {-1, -1};  // a pipe that ends the watcher
  std::thread watcher_;
};

// True once a stop signal has arrived: `stopWakeFd` is readable (and stays so).
bool stopRequested(int stopWakeFd);

}  // namespace boxel::wayland
