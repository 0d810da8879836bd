#pragma once
// The state of SDL's connection to a Wayland compositor, as far as Boxel needs it: whether it
// was lost, where libwayland's own messages go, and whether windows can have decorations.
//
// Kept apart from the Wayland headers.

struct wl_display;

namespace boxel::wayland {

// True once the connection has failed: the compositor went away or ended it
// for an error. Nothing can be drawn or read any more.
bool connectionLost(wl_display* display);

// What the compositor that WAYLAND_DISPLAY names does with a new connection of its own (made and
// closed here), asked once SDL's connection was lost.
enum class Answer {
  Answers,  // it answers a round trip: it runs, and only cut this client off
  Gone,     // nothing takes the connection, or it ends before the answer: the compositor is
            // gone or going (a dying compositor's socket still takes a connection)
  Silent,   // no answer within the time allowed: as good as gone
  Stopped,  // a stop signal came first (`stopWakeFd` readable)
};
// A negative `timeoutMs` waits for as long as it takes.
Answer askCompositor(int stopWakeFd, int timeoutMs);

// Waits until the compositor has answered everything sent on the connection, and lets SDL handle what it sent
// meanwhile, as SDL's pump would: so that the window's new state (a configure after a change to or from full screen) is
// known before the next picture.
void settle(wl_display* display);

// True when libdecor, which SDL loads to draw the window's title bar and borders where the
// compositor draws none (as Weston), finds a plugin that can draw them.
bool decorationPluginInstalled();

// Keeps libwayland's messages off standard error: a lost connection is reported by Boxel once,
// in its own words. Call before the connection is made.
void quietLibraryMessages();

}  // namespace boxel::wayland
