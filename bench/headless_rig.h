#pragma once
// Headless set-ups for the benchmarks, built on the tests' rigs: the whole program on the
// virtual clock, either as separate records that a benchmark drives pass by pass, or through
// runBoxel with the tests' headless host. Tones run on the program clock, silently.

#include <memory>
#include <vector>

#include "app/options.h"
#include "support/headless_host.h"
#include "support/program_fixture.h"

namespace boxel::bench {

using test::HeadlessHost;
using test::keyAt;

// The program's records without runBoxel, for timing single passes and single operations:
// the tests' rig with the real tone service on the virtual clock, and timed clearing armed.
inline std::unique_ptr<test::ProgramRig> makeFrameLoopRig() {
  auto rig = test::makeRig({}, test::ProgramRig::Sound::Service);
  rig->startDrawing();
  rig->program.rearmPoint();
  return rig;
}

// Options of a headless run seeded at noon that starts drawing at once and ends on Escape
// after `seconds` of Boxel's time, with `extra` keys typed in between.
inline Options headlessRun(double seconds, std::vector<ScriptedKey> extra = {}) {
  std::vector<ScriptedKey> keys{keyAt(0, Key::character('x'))};
  keys.insert(keys.end(), extra.begin(), extra.end());
  keys.push_back(keyAt(seconds, Key::character(27)));
  return test::headlessOptions(std::move(keys));
}

}  // namespace boxel::bench
