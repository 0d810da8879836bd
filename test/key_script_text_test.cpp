// The text of an input script: reading it (times, keys, separators, errors with their line
// and entry) and writing it back so that it reads as the same keys at the same clocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/key_script_text.h"

namespace boxel {
namespace {

// Parses a script that the case expects to be accepted; on an error it records a failure with the
// text and the detail, and returns no keys so that the caller's size check stops the case.
std::vector<ScriptedKey> script(const std::string& text) {
  auto result = parseKeyScript(text);
  if (auto* error = std::get_if<KeyScriptError>(&result)) {
    ADD_FAILURE() << "script " << text << ": " << error->detail;
    return {};
  }
  return std::get<std::vector<ScriptedKey>>(result);
}

TEST(KeyScript, MomentsAreTheExactFloorOfSecondsTimesTheClockRate) {
  // The clock runs 1193180 times a second, and a time is multiplied exactly, as a decimal, before
  // the floor is taken. At the top, 15460151924864 s gives 18446744073709227520, which leaves
  // 324095 below the 64-bit maximum, so .2 (238636 clocks) still fits and .3 (357954) does not.
  const std::vector<std::pair<std::string, Clocks>> cases = {
      {"0", 0},
      {"0.0", 0},
      {"2", 2386360},
      {"12.5", 14914750},
      {"0.1", 119318},
      {"0.3", 357954},
      {"0.7", 835226},
      {"0.0000001", 0},
      {"0.000001", 1},                       // 1.19318
      {"0.0999999999999999999999", 119317},  // just below 119318; a double reads it as 0.1
      {"0.10000000000000000000000", 119318},
      {"1.000000838", 1193180},  // 1193180 + 0.99990...: floors down
      {"3.14159", 3748482},      // 3748482.26...
      {"0003", 3579540},
      // The largest whole second that fits, and a fraction that still fits after it.
      {"15460151924864", 18446744073709227520u},
      {"15460151924864.2", 18446744073709227520u + 238636},  // a double is 556 short here
  };
  for (const auto& [time, moment] : cases) {
    SCOPED_TRACE(time);
    // Each time gets a single key after it, so every case is one entry whose moment alone is
    // checked.
    const auto keys = script(time + ":a");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].moment, moment);
  }
}

// Named keys match in any case, and the comparison is of the whole Key, so a name must also give
// the right kind: character, extended or break.
TEST(KeyScript, KeysAreCharactersOrNamesInAnyCase) {
  const std::vector<std::pair<std::string, Key>> cases = {
      {"a", Key::character('a')},       {"A", Key::character('A')},     {" ", Key::character(' ')},
      {"~", Key::character('~')},       {"/", Key::character('/')},     {"F", Key::character('F')},
      {"Esc", Key::character(27)},      {"ESC", Key::character(27)},    {"esc", Key::character(27)},
      {"Enter", Key::character(13)},    {"Space", Key::character(32)},  {"tab", Key::character(9)},
      {"Backspace", Key::character(8)}, {"comma", Key::character(',')}, {"COLON", Key::character(':')},
      {"F1", Key::extended(59)},        {"f10", Key::extended(68)},     {"F5", Key::extended(63)},
      {"up", Key::extended(72)},        {"Down", Key::extended(80)},    {"Left", Key::extended(75)},
      {"Right", Key::extended(77)},     {"Home", Key::extended(71)},    {"end", Key::extended(79)},
      {"PgUp", Key::extended(73)},      {"pgdn", Key::extended(81)},    {"Ins", Key::extended(82)},
      {"DEL", Key::extended(83)},       {"Break", Key::breakKey()},     {"break", Key::breakKey()},
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    const auto keys = script("1:" + name);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, key);
  }
}

// Moments only have to stay in order, never strictly rise: 0.5 and 0.50 both give 596590, and the
// order written is the order kept.
TEST(KeyScript, EntriesKeepTheirOrderAndMayShareAMoment) {
  const auto keys = script("0:a,0:b,0.5:Esc,0.50:c,2:F1");
  const std::vector<ScriptedKey> want = {{0, Key::character('a')},
                                         {0, Key::character('b')},
                                         {596590, Key::character(27)},
                                         {596590, Key::character('c')},
                                         {2386360, Key::extended(59)}};
  EXPECT_EQ(keys, want);
}

TEST(KeyScript, AnEmptyScriptTypesNothing) { EXPECT_TRUE(script("").empty()); }

// Refused forms include blanks around a time or key, empty entries, a comma beside a line end,
// signs, exponents and hex. Times that go back are refused even when both floor to the same
// moment, so order is judged on the times as written.
TEST(KeyScript, MalformedScriptsAreRejected) {
  const std::vector<std::string> cases = {
      "x",
      "1",
      "1:",
      ":a",
      "1:ab",
      "1:F11",
      "1:F0",
      "1:Escape",
      "-1:a",
      "+1:a",
      "1e3:a",
      "1E3:a",
      " 1:a",
      "1 :a",
      "1:a,",
      ",1:a",
      "1:a,,2:b",
      "1:a,\n2:b",
      "1:a\n,2:b",
      " \n",
      "1:a\r\r\n",
      "1:Char256",
      "1:Char",
      "1:Char-1",
      "1:Char+1",
      "1:Char0001",
      "1:Scan1000",
      "1:Scanx",
      "1:Chr65",
      "1.:a",
      ".5:a",
      "1.2.3:a",
      "0x10:a",
      "1:,",
      "1::",
      "1:\t",
      "1:\x7f",
      "1:\xc3\xa9",
      "2:a,1:b",
      "1.5:a,1.25:b",
      "0.2:a,0.10:b",
      "0.0000002:a,0.0000001:b",  // both at moment 0, but the times go back
      "18446744073709551616:a",   // does not fit in 64 bits
      "15460151924865:a",         // fits, but its moment does not
      "15460151924864.3:a",       // the fraction carries it over
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const auto result = parseKeyScript(text);
    const auto* error = std::get_if<KeyScriptError>(&result);
    ASSERT_NE(error, nullptr) << "accepted";
    // Every error must say something, and say it on one line.
    EXPECT_FALSE(error->detail.empty());
    EXPECT_EQ(error->detail.find('\n'), std::string::npos);
  }
}

// Lines count from 1 and include blank ones. Entries are counted across the whole script, not per
// line, so in the second case the third entry sits on the third line.
TEST(KeyScript, ErrorsSayWhichLineAndEntryAreWrongAndWhy) {
  struct Case {
    const char* text;
    int line;
    int entry;
    const char* detail;
  };
  for (const Case& c : {
           Case{"0:a,1:b,2:zz", 1, 3, "'2:zz': 'zz' is not a key (boxel --help lists the key names)"},
           Case{"0:a\n\n1:b,2:zz\n", 3, 3, "'2:zz': 'zz' is not a key (boxel --help lists the key names)"},
           Case{"0:a\r\n1:b\r\nx\r\n", 3, 3, "'x' is not TIME:KEY"},
           Case{"2:a\n1:b", 2, 2, "'1:b': its time is earlier than that of the entry before"},
           Case{"1.5:", 1, 1, "'1.5:': no key after ':'"},
           Case{"1..5:a", 1, 1, "'1..5:a': time '1..5' is not a decimal number of seconds"},
           Case{"1:\xc3\xa4", 1, 1,
                "'1:\xc3\xa4': '\xc3\xa4' is not a key (boxel --help lists the key names)"},  // shown as typed
           // A slip of the keyboard is offered the name meant; a numbered form out of range its range.
           Case{"0:x,2:Spcae", 1, 2,
                "'2:Spcae': 'Spcae' is not a key (did you mean Space? boxel --help lists the key names)"},
           Case{"1:escape", 1, 1,
                "'1:escape': 'escape' is not a key (did you mean Esc? boxel --help lists the key names)"},
           Case{"1:pgdown", 1, 1,
                "'1:pgdown': 'pgdown' is not a key (did you mean Down or PgDn? boxel --help lists the key names)"},
           Case{"1:Char256", 1, 1, "'1:Char256': 'Char256' is not a key (CharN takes N from 0 to 255)"},
           Case{"1:\x1b", 1, 1, "'1:\\x1b': '\\x1b' is not a key (boxel --help lists the key names)"},
       }) {
    SCOPED_TRACE(c.text);
    const auto result = parseKeyScript(c.text);
    const auto* error = std::get_if<KeyScriptError>(&result);
    ASSERT_NE(error, nullptr) << "accepted";
    EXPECT_EQ(error->line, c.line);
    EXPECT_EQ(error->entry, c.entry);
    // The detail is compared in full: the quoted entry, the part at fault, and any name or range
    // that is offered.
    EXPECT_EQ(error->detail, c.detail);
  }
}

// Commas, LF, CRLF, blank lines and a mix of them must all give the same three keys.
TEST(KeyScript, LineEndsSeparateEntriesAndEmptyLinesAreSkipped) {
  const std::vector<ScriptedKey> want = {
      {0, Key::character('a')}, {1193180, Key::character('b')}, {2386360, Key::character('c')}};
  for (const char* text :
       {"0:a,1:b,2:c", "0:a\n1:b\n2:c", "0:a\r\n1:b\r\n2:c\r\n", "\n0:a,1:b\n\n\n2:c\n\n", "0:a,1:b\n2:c\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(script(text), want);
  }
}

// A host may take turns for other work while a long script is read: one after every so many
// entries, over all lines, and the keys read are the same as without.
int turnsTaken = 0;
// A plain function that counts the turns the parser gives the host; the count is global so a bare
// function pointer can reach it.
void countTurn() { ++turnsTaken; }

// 2N+1 entries take two turns, one after entry N and one after entry 2N. Every third separator is
// a line end, so the count has to carry across lines.
TEST(KeyScript, ALongScriptGivesTheHostTurnsAndReadsTheSame) {
  std::string text;
  for (int i = 0; i < 2 * kKeyScriptTurnEntries + 1; ++i) {
    if (i > 0) text += i % 3 == 0 ? '\n' : ',';
    text += "1:x";
  }
  // Read once with no turn hook, as the reference the hooked read must match.
  const std::vector<ScriptedKey> plain = script(text);
  setKeyScriptTurn(countTurn);
  const std::vector<ScriptedKey> withTurns = script(text);
  // The hook is cleared so that later reads in this program do not count.
  setKeyScriptTurn(nullptr);
  EXPECT_EQ(turnsTaken, 2);
  EXPECT_EQ(withTurns, plain);
  EXPECT_EQ(plain.size(), static_cast<std::size_t>(2 * kKeyScriptTurnEntries + 1));
}

// CharN and ScanN take N from 0 to 255 in any case; Char65 gives the same Key as 'A', so a
// numbered form and a plain character are one key.
TEST(KeyScript, KeysWithoutANameAreNumbered) {
  const std::vector<std::pair<std::string, Key>> cases = {
      {"Char0", Key::character(0)},    {"char1", Key::character(1)},  {"CHAR255", Key::character(255)},
      {"Char65", Key::character('A')}, {"Scan0", Key::extended(0)},   {"scan115", Key::extended(115)},
      {"Scan255", Key::extended(255)}, {"Scan59", Key::extended(59)},
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    const auto keys = script("1:" + name);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, key);
  }
}

// --------------------------------------------------------------------------------------------
// Writing a script

TEST(KeyScriptFormat, MomentsAreWrittenAsTheirQuotientRoundedUpInTheSeventhPlace) {
  // Worked by hand: 1/1193180 = 0.000000838..., so clock 1 is written 0.0000009 (1.07 clocks).
  const std::vector<std::pair<Clocks, std::string>> cases = {
      {0, "0"},           {1, "0.0000009"},       {119318, "0.1"},
      {596590, "0.5"},    {1193179, "0.9999992"},  // 1 - 0.000000838 = 0.99999916...
      {1193180, "1"},     {1193181, "1.0000009"}, {2386360, "2"},
      {14914750, "12.5"},
  };
  // Parsing takes the floor, so writing rounds up at the seventh decimal place: a tenth of a
  // microsecond is under one clock, so the written time floors back to the same clock.
  for (const auto& [moment, text] : cases) {
    SCOPED_TRACE(moment);
    EXPECT_EQ(formatMoment(moment), text);
  }
}

// Space, Comma and Colon are written by name, since a bare ',' or ':' after the colon is refused
// on reading. Characters without a printable form are written CharN, and extended keys without a
// name ScanN.
TEST(KeyScriptFormat, EveryKeyIsWrittenByItsNameOrCharacter) {
  const std::vector<std::pair<Key, std::string>> cases = {
      {Key::character('a'), "a"},       {Key::character('Z'), "Z"},       {Key::character('~'), "~"},
      {Key::character(' '), "Space"},   {Key::character(27), "Esc"},      {Key::character(13), "Enter"},
      {Key::character(9), "Tab"},       {Key::character(8), "Backspace"}, {Key::character(','), "Comma"},
      {Key::character(':'), "Colon"},   {Key::character(1), "Char1"},     {Key::character(10), "Char10"},
      {Key::character(127), "Char127"}, {Key::character(200), "Char200"}, {Key::character(0), "Char0"},
      {Key::extended(59), "F1"},        {Key::extended(68), "F10"},       {Key::extended(72), "Up"},
      {Key::extended(83), "Del"},       {Key::extended(15), "Scan15"},    {Key::extended(132), "Scan132"},
      {Key::breakKey(), "Break"},
  };
  for (const auto& [key, name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(keyScriptName(key), name);
  }
}

// Clock to text to clock gives back the same clock, at the edges of the range and at every
// clock of a second's edges; and every key of every kind comes back as itself.
TEST(KeyScriptFormat, ParsingTheWrittenScriptGivesBackEveryKeyAndClock) {
  constexpr Clocks kMax = std::numeric_limits<Clocks>::max();
  std::vector<Clocks> moments;
  // Every clock of the first 3000, to cover the smallest fractions.
  for (Clocks m = 0; m < 3000; ++m) moments.push_back(m);
  for (Clocks second : {Clocks{1}, Clocks{2}, Clocks{60}, Clocks{86400}, Clocks{15460151924863}}) {
    // 3000 clocks on each side of several whole seconds, up to the last whole second below the
    // largest one that fits, where 3000 past it is still in range.
    for (Clocks m = second * kClocksPerSecond - 3000; m < second * kClocksPerSecond + 3000; ++m) moments.push_back(m);
  }
  // The top of the range, ending at the maximum itself, which is pushed separately because the
  // loop stops one short of it.
  for (Clocks m = kMax - 3000; m < kMax; ++m) moments.push_back(m);
  moments.push_back(kMax);

  std::vector<ScriptedKey> keys;
  int kind = 0;
  // The moments rise throughout, as the parser demands, and the kinds go round: character,
  // extended, break.
  for (Clocks m : moments) {
    // Multiplying by 7 and keeping the low 8 bits spreads the codes over all 256 values across
    // neighbouring clocks.
    const auto code = static_cast<std::uint8_t>(m * 7);
    const Key key = kind == 0 ? Key::character(code) : kind == 1 ? Key::extended(code) : Key::breakKey();
    keys.push_back({m, key});
    kind = (kind + 1) % 3;
  }
  const std::string text = formatKeyScript(keys);
  // The writer puts one entry on each line and ends every line, the last one included.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(keys.size()));
  EXPECT_EQ(script(text), keys);
}

}  // namespace
}  // namespace boxel
