// The single-key commands that steer the drawing, each acknowledged by its tones.

#include <cmath>

#include "app/boxel_program.h"

namespace boxel {

void BoxelProgram::runKeyCommand(const KeyText& key) {
  if (key.length() != 1) return;  // extended keys only ended the poll loop early
  Tones& tones = services_.tones;
  TimerEvent& timer = services_.timer;
  switch (key.view()[0]) {
    case ' ': newBackground(pattern_); break;
    case kEnterCharacter:  // pause until the next key, with no timed clear meanwhile
      timer.off();
      tones.playTone(4110, 1);
      services_.console.waitKey();
      tones.playTone(511, 1);
      if (state_.timedClear == 1) timer.on();
      break;
    case 'S':
    case 's': {
      tones.playTone(1110, 1);
      // Past the largest finite single a doubling would give infinity: delay stays as it is.
      const float doubled = state_.delay * 2;
      if (std::isfinite(doubled)) state_.delay = doubled;
      break;
    }
    case 'F':
    case 'f':
      tones.playTone(4500, 1);
      state_.delay = state_.delay / 2;
      if (state_.delay < 1) state_.delay = 1;
      break;
    case 'H':
    case 'h':
      tones.playTone(511, 1);
      tones.playTone(4111, 1);
      state_.timedClear = 0;
      timer.off();
      break;
    case 'T':
    case 't':
      tones.playTone(4110, 1);
      tones.playTone(511, 1);
      state_.timedClear = 1;
      timer.on();
      break;
    default: break;
  }
}

}  // namespace boxel
