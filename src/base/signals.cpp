#include "base/signals.h"

#include <cerrno>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace boxel {
namespace {
volatile std::sig_atomic_t pendingSignal = 0;
// The pipe that wakes a wait on file descriptors when a stop signal arrives.
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void onStopSignal(int signal) {
  pendingSignal = signal;
  const int saved = errno;
  if (wakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
  }
  errno = saved;
}
}  // namespace

void installStopSignals() {
  int ends[2];
  if (wakeRead < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start stays ignored: nohup ignores SIGHUP, and a shell starts
    // background jobs with SIGINT ignored, so that the terminal's Ctrl+C leaves them running.
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
    // A blocked signal is kept from the start too (swayidle blocks SIGTERM for its own handling,
    // and the commands it starts inherit that): a signal handled here is let through.
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, signal);
    sigprocmask(SIG_UNBLOCK, &handled, nullptr);
  }
}

void failWritesInsteadOfSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &ignore, nullptr);
}

int stopSignal() { return pendingSignal; }

int stopSignalWakeFd() { return wakeRead; }

void reraiseStopSignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  constexpr int kKilledBySignal = 128;  // a shell reports death by signal N as status 128 + N
  _exit(kKilledBySignal + signal);
}

}  // namespace boxel
