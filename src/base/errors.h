#pragma once
// The three ways control leaves the normal flow of the program.

#include <string>

namespace boxel {

// A service was given an argument outside its range (the system's "Illegal function call").
// Caught only by the program's end, which restores the display and exits with status 5.
struct FatalError {
  std::string operation;  // the service that refused, e.g. "loadPalette"
  std::string detail;     // what was wrong with its argument
};

// Thrown by the services when an "Illegal function call" has to stop the program.
[[noreturn]] void illegalFunctionCall(const char* operation, std::string detail);

// The run is over for a reason other than Escape: --frames reached, the input script ran out
// in a headless run, the window was closed, or a signal arrived (signal != 0). Unwinds to the
// program's end, which finishes the run like Escape does.
struct RunEnded {
  int signal = 0;
};

// A timer handler resumes at the named point just before the top of the frame loop. Whatever
// was in progress is abandoned by unwinding to the loop that owns that point.
struct ResumeAtRearmPoint {};

}  // namespace boxel
