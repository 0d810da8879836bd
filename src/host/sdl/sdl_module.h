#pragma once
// The SDL side of the host (src/host/sdl/: the window, its keyboard and the sound device) as
// one narrow table of entry points. The program itself does not link SDL: it loads the side
// as the module boxel-sdl.so only when a run needs a window or a sound device, so a headless
// run never maps SDL and the libraries behind it. Tests and benchmarks link the side in.
//
// Only this table, the objects its entries make and what the caller hands them cross the
// boundary. The module keeps no state that the program uses as well: it reaches the program's
// clock only through the RealPace it is given.

#include <memory>
#include <optional>
#include <string>

#include "console/display.h"
#include "host/realtime/real_pace.h"
#include "timing/tone_mirror.h"

namespace boxel {

struct SdlDisplayOptions {
  bool windowed = false;  // false: full screen (the desktop's resolution) on the current display
  int scale = 0;          // windowed size is scale x (320 x 240); 0: the largest that fits, at least 2
  // Screensaver mode: draw into this existing X window, or into the root window, instead of
  // making one. The window stays its owner's: it is never shown, resized or destroyed here.
  std::optional<unsigned long> adoptWindow{};
  bool root = false;
  // Screensaver mode on Wayland: a surface of the layer shell's overlay layer, over every window.
  // (--root on Wayland is one of its background layer.)
  bool overlay = false;
  bool showFps = false;  // draw the drawing's frames and the pictures presented per second over it (--fps)
  // Readable once a stop signal has arrived: an endless wait for events also ends on it. The
  // program's own descriptor, as the module's copy of the signal code installs nothing.
  int stopWakeFd = -1;
  // The program's end for a display lost for good: the connection to the display server broken
  // (windowClosed false: the server is gone, a fatal error) or closed by another client while
  // the server still runs (windowClosed true: as a closed window). `detail` names the display.
  // It ends the process and never returns, so it may be called from deep inside the display
  // library, which cannot go on with the connection. Null: the library's own default.
  void (*displayLost)(bool windowClosed, const char* detail) = nullptr;
  bool adopting() const { return adoptWindow.has_value() || root; }
};

// The sound device, playing the program's tones a fixed latency behind the program clock.
class ToneDevice {
 public:
  virtual ~ToneDevice() = default;
  // Stops the device's callback and closes it.
  virtual void close() = 0;
};

// Changes whenever the table below or anything it passes changes shape.
inline constexpr int kSdlModuleInterface = 5;

struct SdlModule {
  int interface;        // the kSdlModuleInterface the side was built with
  const char* version;  // the program version it was built with
  // The window (or full screen, or adopted window) display; nothing opens before enterGraphics.
  std::unique_ptr<Display> (*makeDisplay)(const SdlDisplayOptions& options);
  // Opens the default output device and starts it; nullptr, with the reason in *why (if given),
  // when none can be opened. The device plays the tone engine that `commands` describes, in
  // step with the program clock through `pace`.
  std::unique_ptr<ToneDevice> (*openToneDevice)(ToneCommandRing& commands, const RealPace& pace, std::string* why);
};

// The SDL side, or nullptr with the reason in *why (if given) when it cannot be had. Defined
// where the side is linked in, and by the program's loader, which loads boxel-sdl.so at the
// first call and keeps it (or the reason it failed) for the life of the process.
const SdlModule* sdlModule(std::string* why);

// The name of the function boxel-sdl.so exports: `const SdlModule* boxel_sdl_module()`.
inline constexpr char kSdlModuleEntry[] = "boxel_sdl_module";
using SdlModuleEntry = const SdlModule* (*)();

}  // namespace boxel
