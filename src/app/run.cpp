#include "app/run.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/boxel_program.h"
#include "base/errors.h"
#include "base/signals.h"
#include "console/console.h"
#include "pattern/random_source.h"
#include "timing/timer_event.h"

namespace boxel {
namespace {

// Every record of the run, reserved once before the program starts.
struct RunRecords {
  explicit RunRecords(const Options& options, Host& host)
      : script(options.keys),
        timeline(host.makeTimeline(clock, keys, script, screen)),
        console(screen, keys, clock, *timeline, host.display(), host.startCursor()),
        timer(clock) {
    clock.pollCost = pollCostForFrameRate(options.frameRate);
  }

  Screen screen;
  KeyQueue keys;
  RunClock clock;
  KeyScript script;
  std::unique_ptr<Timeline> timeline;
  Console console;
  TimerEvent timer;
  RandomSource random;
  ProgramState state;
};

// The program is built before the tone service exists: the sound device is opened only once
// the display is up, so that a run without a display fails with its one line before any
// sound library has spoken. No tone is played before then.
class LateTones final : public Tones {
 public:
  void bind(Tones& tones) { tones_ = &tones; }
  void playTone(std::int16_t frequency, float duration) override { tones_->playTone(frequency, duration); }
  void stopTones() override {
    if (tones_ != nullptr) tones_->stopTones();
  }

 private:
  Tones* tones_ = nullptr;
};

void reportFatal(const FatalError& error) {
  std::fprintf(stderr, "boxel: Illegal function call in %s: %s\n", error.operation.c_str(), error.detail.c_str());
}

}  // namespace

int runBoxel(const Options& options, Host& host) {
  auto records = std::make_unique<RunRecords>(options, host);
  RunRecords& r = *records;
  LateTones tones;
  BoxelProgram program({r.console, r.timer, tones, r.random}, r.state);
  program.limitPasses(options.frames);
  // The animated recording's file is created before anything is shown, so one that cannot be
  // written ends the run at once.
  try {
    program.observePasses(host.startRecording(r.clock, r.screen));
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "boxel: %s\n", error.what());
    return kExitOutputFailed;
  }

  // The program's end: no more timer events, no tone left sounding, the display given back.
  // A recording that cannot be completed turns a normal end into a failed one.
  int status = kExitNormal;
  auto endProgram = [&] {
    r.timer.stopDelivery();
    try {
      host.finishTones();
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "boxel: %s\n", error.what());
      status = kExitOutputFailed;
    }
    r.console.restoreDisplay();
  };
  // The animated recording ends on the screen as the run leaves it, after a normal end or a
  // stop signal; after a fatal error it is not kept.
  auto finishRecording = [&] {
    try {
      host.finishRecording(r.screen);
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "boxel: %s\n", error.what());
      status = kExitOutputFailed;
    }
  };

  int signal = 0;
  try {
    try {
      program.enterGraphics();
      tones.bind(host.tones(r.clock, *r.timeline));
      program.enter(options.tail, options.timeOfDay ? *options.timeOfDay : host.localTimeOfDay());
      program.runUntilEscape();
    } catch (const RunEnded& ended) {
      signal = ended.signal;
    }
    if (signal != 0) {
      finishRecording();
      endProgram();
      reraiseStopSignal(signal);
    }
    // Escape, --frames, the end of the input script or a closed window: the normal exit.
    finishRecording();
    if (!options.screenshotPath.empty() && r.console.screen().mode == ScreenMode::Graphics)
      host.writeScreenshot(options.screenshotPath, r.console.screen());
    r.console.leaveGraphicsMode();
    r.console.clearScreen();
    endProgram();
    return status;
  } catch (const FatalError& error) {
    endProgram();
    reportFatal(error);
    return kExitFatal;
  } catch (const std::runtime_error& error) {  // a screenshot or recording that could not be written
    endProgram();
    std::fprintf(stderr, "boxel: %s\n", error.what());
    return kExitOutputFailed;
  }
}

}  // namespace boxel
