#include "base/signals.h"

#include <initializer_list>

#include <unistd.h>

namespace boxel {
namespace {
volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void onStopSignal(int signal) { pendingSignal = signal; }
}  // namespace

void installStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start stays ignored: nohup ignores SIGHUP, and a shell starts
    // background jobs with SIGINT ignored, so that the terminal's Ctrl+C leaves them running.
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int stopSignal() { return pendingSignal; }

void reraiseStopSignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  constexpr int kKilledBySignal = 128;  // a shell reports death by signal N as status 128 + N
  _exit(kKilledBySignal + signal);
}

}  // namespace boxel
