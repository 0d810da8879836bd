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
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int stopSignal() { return pendingSignal; }

void reraiseStopSignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  _exit(128 + signal);
}

}  // namespace boxel
