#pragma once
// The browser page as the run's host: the canvas and the page's keyboard (WebDisplay), the
// clock kept in step with the browser's time, tones through Web Audio, and the screenshot
// offered as a link on the page. Everything the program does, its clock rules and its tones
// come from the shared libraries; this is only the page's side of the Host interface.

#include <memory>

#include "app/host.h"
#include "app/options.h"
#include "app/pass_observer.h"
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
  // With the fps switch: counts the passes to show the measured frames per second.
  PassObserver* startRecording(const RunClock& clock, const Screen& screen) override;

 private:
  class FpsCounter final : public PassObserver {
   public:
    explicit FpsCounter(WebDisplay& display) : display_(display) {}
    void passBegins(std::uint64_t passNumber) override;

   private:
    WebDisplay& display_;
    double since_ = -1;
    std::uint64_t passes_ = 0;
  };

  const Options& options_;
  WebDisplay display_;
  FpsCounter fps_;
  std::unique_ptr<class WebTones> tones_;
};

}  // namespace boxel
