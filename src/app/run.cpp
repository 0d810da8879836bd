#include "app/run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <unistd.h>

#include "app/boxel_program.h"
#include "app/title_screen.h"
#include "base/errors.h"
#include "base/output_file_error.h"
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

// How the program's part of a run ended.
struct Ending {
  // OutputFailed: an output could not be written while the program ran; Refused: one could not
  // be created as the program started.
  enum class Kind { Normal, Stopped, Fatal, OutputFailed, Refused };
  Kind kind = Kind::Normal;
  int signal = 0;                         // the stop signal, for Stopped
  std::string message;                    // for Fatal, OutputFailed and Refused: told once the display is given back
  TitleWait titleWait = TitleWait::Over;  // Normal: the title screen's wait the run ended in
};

// What a headless run whose keys ran out on the title screen says, by the wait it ended in: with
// /p the palette stripes take a key of their own before the title's last line takes another.
const char* noKeyForTheTitle(TitleWait wait) {
  switch (wait) {
    case TitleWait::Prompt:
      return "boxel: the run ended on the title screen: no key came to start the drawing (--keys 0:x types one)\n";
    case TitleWait::Stripes:
      return "boxel: the run ended on the palette stripes: no key came to leave them, nor one to start the drawing "
             "(--keys 0:x,0:x types both)\n";
    case TitleWait::PromptAfterStripes:
      return "boxel: the run ended on the title screen: the palette stripes took the one key that came, and none "
             "came to start the drawing (--keys 0:x,0:x types both)\n";
    case TitleWait::NotYet:
    case TitleWait::Over: break;
  }
  return nullptr;
}

std::string messageOf(const FatalError& error) {
  return "Illegal function call in " + error.operation + ": " + error.detail;
}

int report(const FatalError& error) {
  std::fprintf(stderr, "boxel: %s\n", messageOf(error).c_str());
  return kExitFatal;
}

int report(const OutputFileError& error) {
  std::fprintf(stderr, "boxel: %s\n", error.what());
  return kExitOutputFailed;
}

// The worse of two exit statuses: a fatal error over a failed output over a normal end.
int worse(int a, int b) { return std::max(a, b); }

// Runs the program from the graphics screen until it ends: Escape, --frames, the end of the
// input script, a closed window or a stop signal (all RunEnded but Escape), or a failure.
Ending runProgram(BoxelProgram& program, LateTones& tones, const Options& options, Host& host, RunRecords& r) {
  bool drawing = false;
  bool started = false;
  try {
    program.enterGraphics();
    tones.bind(host.tones(r.clock, *r.timeline));
    started = true;
    program.enter(options.tail, options.timeOfDay ? *options.timeOfDay : host.localTimeOfDay());
    drawing = true;
    program.runUntilEscape();
    return {};
  } catch (const RunEnded& ended) {
    if (ended.signal != 0) return {Ending::Kind::Stopped, ended.signal, {}};
    return {Ending::Kind::Normal, 0, {}, drawing ? TitleWait::Over : program.titleWait()};
  } catch (const FatalError& error) {
    return {Ending::Kind::Fatal, 0, messageOf(error)};
  } catch (const OutputFileError& error) {  // a recording could not be created or written
    return {started ? Ending::Kind::OutputFailed : Ending::Kind::Refused, 0, error.what()};
  } catch (const std::bad_alloc&) {
    return {Ending::Kind::Fatal, 0, "out of memory"};
  }
}

// The animated recording ends on the screen as the run leaves it.
int finishRecording(Host& host, const Screen& screen) {
  try {
    host.finishRecording(screen);
    return kExitNormal;
  } catch (const OutputFileError& error) {
    return report(error);
  }
}

// The screenshot shows the graphics screen as the run leaves it; none without one.
int writeScreenshot(const Options& options, Host& host, const Console& console) {
  if (options.screenshotPath.empty() || console.screen().mode != ScreenMode::Graphics) return kExitNormal;
  try {
    host.writeScreenshot(options.screenshotPath, console.screen());
    return kExitNormal;
  } catch (const OutputFileError& error) {
    return report(error);
  }
}

// The normal exit's return to the text screen, cleared.
int leaveGraphics(Console& console) {
  try {
    console.leaveGraphicsMode();
    console.clearScreen();
    return kExitNormal;
  } catch (const FatalError& error) {
    return report(error);
  }
}

// The program's end: no more timer events, no tone left sounding (the tone recording put in
// place), the display given back.
int endProgram(Host& host, RunRecords& r) {
  r.timer.stopDelivery();
  int status = kExitNormal;
  try {
    host.finishTones();
  } catch (const OutputFileError& error) {
    status = report(error);
  }
  r.console.restoreDisplay();
  return status;
}

// The run in progress, for an end that cannot unwind it.
struct ActiveRun {
  const Options& options;
  Host& host;
  RunRecords& records;
};
ActiveRun* activeRun = nullptr;

class ActiveRunScope {
 public:
  explicit ActiveRunScope(ActiveRun& run) { activeRun = &run; }
  ~ActiveRunScope() { activeRun = nullptr; }
  ActiveRunScope(const ActiveRunScope&) = delete;
  ActiveRunScope& operator=(const ActiveRunScope&) = delete;
};

}  // namespace

void endRunWithoutDisplay(bool windowClosed, const char* detail) {
  // Taken once: a second loss while this end runs ends the process as it stands.
  ActiveRun* run = std::exchange(activeRun, nullptr);
  int status = kExitFatal;
  if (run != nullptr) {
    RunRecords& r = run->records;
    r.timer.stopDelivery();
    if (windowClosed) {
      status = finishRecording(run->host, r.screen);
      status = worse(status, writeScreenshot(run->options, run->host, r.console));
      try {
        run->host.finishTones();
      } catch (const OutputFileError& error) {
        status = worse(status, report(error));
      }
    } else {
      run->host.dropUnwrittenOutputs();
    }
  }
  if (run == nullptr || !windowClosed) std::fprintf(stderr, "boxel: Illegal function call in display: %s\n", detail);
  std::fflush(stdout);
  std::fflush(stderr);
  // A window lost after a stop signal came (its connection cut by it) ends by the signal, as
  // any stop does once the outputs are written.
  if (windowClosed && stopSignal() != 0) reraiseStopSignal(stopSignal());
  // No return into the display library, and no exit handlers while its threads may run.
  _exit(status);
}

int runBoxel(const Options& options, Host& host) {
  auto records = std::make_unique<RunRecords>(options, host);
  RunRecords& r = *records;
  ActiveRun active{options, host, r};
  ActiveRunScope scope(active);
  LateTones tones;
  BoxelProgram program({r.console, r.timer, tones, r.random}, r.state);
  program.limitPasses(options.frames);

  // The output files are created before anything is shown, so one that cannot be written
  // ends the run at once.
  try {
    program.observePasses(host.startRecording(r.clock, r.screen));
  } catch (const OutputFileError& error) {
    return report(error);
  }

  const Ending ending = runProgram(program, tones, options, host, r);
  int status = kExitNormal;
  switch (ending.kind) {
    case Ending::Kind::Normal:
      status = finishRecording(host, r.screen);
      status = worse(status, writeScreenshot(options, host, r.console));
      status = worse(status, leaveGraphics(r.console));
      break;
    case Ending::Kind::Stopped:
    case Ending::Kind::OutputFailed:
      // Cut short: every output (but one that failed) is written as the run stands, the
      // screenshot too, without the return to the text screen.
      status = finishRecording(host, r.screen);
      status = worse(status, writeScreenshot(options, host, r.console));
      if (ending.kind == Ending::Kind::OutputFailed) status = kExitOutputFailed;
      break;
    case Ending::Kind::Fatal:  // nothing is kept
      status = kExitFatal;
      break;
    case Ending::Kind::Refused:  // the run had not begun: nothing else is written
      host.dropUnwrittenOutputs();
      status = kExitOutputFailed;
      break;
  }
  status = worse(status, endProgram(host, r));
  if (!ending.message.empty()) std::fprintf(stderr, "boxel: %s\n", ending.message.c_str());
  // A headless run gets keys from its script alone: one that ran out before the title had its
  // key ends normally, but most likely not as its user meant.
  if (const char* noKey = noKeyForTheTitle(ending.titleWait);
      noKey != nullptr && ending.kind == Ending::Kind::Normal && options.headless)
    std::fputs(noKey, stderr);
  if (ending.kind == Ending::Kind::Stopped) reraiseStopSignal(ending.signal);
  // A stop signal that came while the outputs were being written cut them short there: the
  // process ends by it all the same.
  if (ending.kind == Ending::Kind::Normal && stopSignal() != 0) reraiseStopSignal(stopSignal());
  return status;
}

}  // namespace boxel
