// Keeps a compositor that goes away while SDL 2.26's Wayland driver starts, or while it makes the
// window, from crashing Boxel or leaving it spinning for ever. Each case was seen with a
// compositor cut off at every step of the start-up in turn:
//
// - SDL asks for the compositor's globals by two round trips and goes on when they fail: with
//   no seat among the globals it writes through a null pointer (SIGSEGV).
// - When it finds no display, it gives up and lets go of its libdecor context (the window
//   decorations), whose plugin, Debian 12's libdecor-cairo, destroys objects it never received
//   (null): SIGSEGV.
// - Making the window, SDL waits for the compositor's first word about it by reading the
//   connection, or asking libdecor, again and again: on a failed connection, for ever.
//
// SDL's calls to these functions bind to the definitions here, which the module exports (the
// module is searched before the libraries it loads, as for the keyboard guards). While the
// handler of onStartStall() is set (the window being made), a failed round trip or read, or an
// ask to libdecor on a failed connection, goes to it, and it ends the run. A libdecor context
// whose connection failed is never let go: nothing can be sent on it any more; it stays
// reachable from here, so a leak checker does not count it. Everything else passes through.

#include "host/sdl/wayland_start_guards.h"

#include <dlfcn.h>
#include <wayland-client-core.h>

struct libdecor;
struct libdecor_interface;

namespace {

template <typename Function>
Function library(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using DisplayCall = int (*)(wl_display*);
using NewContext = libdecor* (*)(wl_display*, libdecor_interface*);
using ContextCall = void (*)(libdecor*);
using ContextDispatch = int (*)(libdecor*, int);

boxel::wayland::StallHandler stallHandler = nullptr;
void* stallContext = nullptr;

// SDL makes one libdecor context at a time, for its one connection.
libdecor* madeContext = nullptr;
wl_display* madeFor = nullptr;
libdecor* keptContext = nullptr;  // not let go: its connection failed

bool connectionFailed(const libdecor* context) {
  return context != nullptr && context == madeContext && wl_display_get_error(madeFor) != 0;
}

}  // namespace

namespace boxel::wayland {

void onStartStall(StallHandler handler, void* context) {
  stallHandler = handler;
  stallContext = context;
}

}  // namespace boxel::wayland

extern "C" __attribute__((visibility("default"))) int wl_display_roundtrip(wl_display* display) {
  static const auto found = library<DisplayCall>("wl_display_roundtrip");
  const int done = found != nullptr ? found(display) : -1;
  if (done < 0 && stallHandler != nullptr) stallHandler(stallContext);
  return done;
}

extern "C" __attribute__((visibility("default"))) int wl_display_dispatch(wl_display* display) {
  static const auto found = library<DisplayCall>("wl_display_dispatch");
  const int done = found != nullptr ? found(display) : -1;
  if (done < 0 && stallHandler != nullptr) stallHandler(stallContext);
  return done;
}

extern "C" __attribute__((visibility("default"))) libdecor* libdecor_new(wl_display* display,
                                                                         libdecor_interface* iface) {
  static const auto found = library<NewContext>("libdecor_new");
  if (found == nullptr) return nullptr;
  madeContext = found(display, iface);
  madeFor = display;
  return madeContext;
}

extern "C" __attribute__((visibility("default"))) int libdecor_dispatch(libdecor* context, int timeout) {
  static const auto found = library<ContextDispatch>("libdecor_dispatch");
  if (stallHandler != nullptr && connectionFailed(context)) stallHandler(stallContext);
  return found != nullptr ? found(context, timeout) : -1;
}

extern "C" __attribute__((visibility("default"))) void libdecor_unref(libdecor* context) {
  static const auto found = library<ContextCall>("libdecor_unref");
  const bool failed = connectionFailed(context);
  if (context == madeContext) {
    madeContext = nullptr;
    madeFor = nullptr;
  }
  if (failed) {
    keptContext = context;
    return;
  }
  if (found != nullptr) found(context);
}
