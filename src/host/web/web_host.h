#pragma once
// The browser page as the run's host: the canvas and the page's keyboard (WebDisplay), the
// clock kept in step with the browser's time, tones through Web Audio, and the screenshot
// offered as a link on the page. Everything the program does, its clock rules and its tones
// come from the shared libraries; this is only the page's side of the Host interface.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/host.h"
#include "app/options.h"
#include "app/pass_observer.h"
#include "base/key_record.h"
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
  // Counts the passes of the frame loop, for the headless page's progress and for sharing.
  PassObserver* startRecording(const RunClock& clock, const Screen& screen) override;

  // The address parameters (without '?' and without the keys) of a replay of this real run so
  // far: its time of day, frame rate and tail, and, while it goes on, the frames it has begun,
  // so that the replay ends where it stands (or, when it ended, the frames it was given).
  std::string shareQuery(bool runEnded) const;
  // The replay's keys: every key that entered the queue, as --record-keys writes them. Empty
  // when more keys came than the record holds (then the run cannot be shared).
  std::optional<std::string> sharedKeys() const;

 private:
  class PassCount final : public PassObserver {
   public:
    void passBegins(std::uint64_t passNumber) override { passes = passNumber; }
    std::uint64_t passes = 0;
  };

  const Options& options_;
  WebDisplay display_;
  PassCount passCount_;
  std::optional<TimeOfDay> timeOfDay_;          // the time of day the run was seeded from
  std::unique_ptr<KeyLog> keyLog_;              // a real run's keys, for sharing
  class RealTimeline* realTimeline_ = nullptr;  // the real run's timeline, for the sound's pacing
  std::unique_ptr<class WebTones> tones_;
};

}  // namespace boxel
