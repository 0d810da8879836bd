#pragma once
// The host's display and keyboard as the console sees them. The SDL window implements it for a
// real run; a headless run uses a display that shows nothing.

#include "base/key_queue.h"
#include "console/damage.h"
#include "console/screen.h"

namespace boxel {

// Refreshes per second of a VGA display in the 320 x 200 mode.
inline constexpr double kVgaRefreshRate = 70.0;
// What a display that cannot tell its rate is taken to refresh at.
inline constexpr double kAssumedRefreshRate = 60.0;

class Display {
 public:
  virtual ~Display() = default;

  // Switches to the 320 x 200 graphics screen (opens the window). Throws FatalError when the
  // display cannot be had.
  virtual void enterGraphics() = 0;
  // Shows the blank 40 x 25 text screen.
  virtual void leaveGraphics() = 0;
  // Gives the desktop back what the program found at start (closes the window).
  virtual void restore() = 0;

  // Shows the screen as it stands now: attributes through the palette registers.
  virtual void present(const Screen& screen) = 0;
  // Moves typed keys into the queue and handles the window's own events (Alt+Enter, close).
  virtual void pumpEvents(KeyQueue& keys) = 0;
  // Sleeps until a host event arrives or timeoutMs milliseconds have passed; a negative
  // timeoutMs waits for an event (or a stop signal) however long it takes.
  virtual void waitEvents(int timeoutMs) = 0;
  // Refreshes per second of the display the picture is shown on.
  virtual double refreshRate() const = 0;
  // The user closed the window: the run ends as a normal end.
  virtual bool closeRequested() const = 0;
  // A frame of the drawing begins (a pass of the frame loop): displays that show the drawing's
  // frame rate (--fps) count them.
  virtual void frameBegins() {}
  // The program waits for a key and begins no frame until one comes (the title, an Enter
  // pause): displays that show the frame rate (--fps) show the drawing stopped.
  virtual void keyWaitBegins() {}
  // Where the console records the rectangles each change of the screen touches, so that a
  // present sends only those; the display empties it as it presents. Null: the display looks
  // at whole screens, and nothing is recorded. A display that wraps another passes its record
  // on, or the one it wraps would never hear of a change.
  virtual Damage* damageRecord() = 0;
};

// A display with no window: the headless run's.
class NullDisplay : public Display {
 public:
  void enterGraphics() override {}
  void leaveGraphics() override {}
  void restore() override {}
  void present(const Screen&) override {}
  void pumpEvents(KeyQueue&) override {}
  void waitEvents(int) override {}
  double refreshRate() const override { return kVgaRefreshRate; }
  bool closeRequested() const override { return false; }
  Damage* damageRecord() override { return nullptr; }
};

}  // namespace boxel
