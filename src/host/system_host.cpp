#include "host/system_host.h"

#include <SDL.h>

#include "host/png_file.h"
#include "host/sdl_display.h"
#include "host/terminal.h"
#include "host/tone_service.h"

namespace boxel {

SystemHost::SystemHost(const Options& options) : options_(options) {
  // The program handles SIGINT, SIGTERM and SIGHUP itself; SDL must not turn them into events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (options.headless)
    display_ = std::make_unique<NullDisplay>();
  else
    display_ = std::make_unique<SdlDisplay>(SdlDisplayOptions{options.window, options.scale});
}

SystemHost::~SystemHost() = default;

TextCursor SystemHost::startCursor() { return startTextCursor(); }

Tones& SystemHost::tones(RunClock& clock, Timeline& timeline) {
  // Headless and muted runs keep every tone rule on the program's clock, silently.
  if (!tones_) tones_ = makeTones(clock, timeline, !options_.headless && !options_.mute, options_.wavPath);
  return *tones_;
}

void SystemHost::finishTones() {
  if (tones_) tones_->finish();
}

void SystemHost::writeScreenshot(const std::string& path, const Screen& screen) { writeScreenshotPng(path, screen); }

}  // namespace boxel
