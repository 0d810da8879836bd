#pragma once
// What the guards of wayland_start_guards.cpp do when SDL, making its Wayland window, waits on
// a compositor connection that has failed.

namespace boxel::wayland {

// While a handler is set, a round trip or a read on a failed connection, and an ask for the
// decorations' events on one, call it instead of going back to SDL, which would go on without
// the compositor's answers (and crash) or ask again for ever (spinning, deaf to stop signals).
// The handler must not return: it ends the run. Null: everything goes through as it is.
using StallHandler = void (*)(void* context);
void onStartStall(StallHandler handler, void* context);

}  // namespace boxel::wayland
