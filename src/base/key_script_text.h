#pragma once
// The text form of an input script: "TIME:KEY" entries separated by commas or line ends.
//
// TIME is seconds from the start of the run, a decimal number ("0", "2", "12.5"); the key
// enters the queue at clock floor(TIME x 1193180), computed exactly from the digits. Times
// never go back; several entries may share one. KEY is one printable ASCII character other
// than ',' and ':', or a name in any case: Esc Enter Space Tab Backspace Comma Colon,
// F1-F10, Up Down Left Right Home End PgUp PgDn Ins Del, Break; and, for keys that have no
// name, CharN (the character key of code N) and ScanN (the extended key of scan code N), N
// from 0 to 255. Empty lines are allowed (a file may end with a line end); an empty entry
// between commas is not. A line may end in CR LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/key.h"
#include "base/key_script.h"

namespace boxel {

// The most a script file (--keys @FILE) may hold: 32 bytes for each of the keys a recording of
// the keys can keep, which is more than a recorded line takes.
inline constexpr std::size_t kMostKeyScriptFileBytes = std::size_t{32} << 20;

// What is wrong with a script, and where: the line (from 1) and the entry (from 1, counted
// over the whole script). `detail` quotes the entry and says what is wrong with it, on one
// printable line.
struct KeyScriptError {
  int line = 0;
  int entry = 0;
  std::string detail;
};

std::variant<std::vector<ScriptedKey>, KeyScriptError> parseKeyScript(std::string_view text);

// Reading the longest script takes seconds where the program shares its thread with everything
// else (the browser page): when set, `turn` is called after every kKeyScriptTurnEntries entries
// so that such a host can let the rest run meanwhile. It changes nothing in what is read.
inline constexpr int kKeyScriptTurnEntries = 1 << 16;
void setKeyScriptTurn(void (*turn)());

// The script that types `keys`, one entry per line, each line ended: parsing it gives back
// exactly the same keys at the same clocks (for any clock), provided their clocks never go back.
std::string formatKeyScript(const std::vector<ScriptedKey>& keys);

// The shortest decimal of at most seven places whose TIME gives back exactly `moment`:
// the quotient moment / 1193180 rounded up in the seventh place, trailing zeros dropped.
// One step of the seventh place is less than a clock, so the floor lands on `moment` again.
std::string formatMoment(Clocks moment);

// A key's name in a script: its character, or its name when it has one, else CharN / ScanN.
std::string keyScriptName(Key key);

}  // namespace boxel
