#pragma once
// The browser page as the run's host: the canvas and the page's keyboard (WebDisplay), the
// clock kept in step with the browser's time, tones through Web Audio, and the screenshot
// offered as a link on the page. Everything the program does, its clock rules and its tones
// come from the shared libraries; this is only the page's side of the Host interface.

#include <memory>

#include "app/host.h"
#include "app/options.h"
#include "host/web/web_display.h"

namespace boxel {

class WebHost final : public Host {
 public:
  explicit WebHost(const Options& options);
  ~WebHost() override;

  Display& display() override { return display_; }
  TextCursor startCursor() override { return {}; }  // a page has no text screen before: row 1
  std::unique_ptr<Timeline> makeTimeline(RunClock& clock, KeyQueue& keys, KeyScript& script,
                                         const Screen& screen) override;
  TimeOfDay localTimeOfDay() override;
  Tones& tones(RunClock& clock, Timeline& timeline) override;
  void finishTones() override;
  // Offers the screen as the page's screenshot link (the same PNG bytes as the desktop's
  // --screenshot) and shows it; the path names nothing on a page.
  void writeScreenshot(const std::string& path, const Screen& screen) override;

 private:
  const Options& options_;
  WebDisplay display_;
  class RealTimeline* realTimeline_ = nullptr;  // the real run's timeline, for the sound's pacing
  std::unique_ptr<class WebTones> tones_;
};

}  // namespace boxel
