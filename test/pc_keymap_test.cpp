// The shared key table as the browser page reaches it: by key code names. (The desktop's
// path through SDL's scancodes is held by sdl_keymap_test.)
#include "host/keys/pc_keymap.h"
#include "support/key_print.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace boxel {

namespace {

constexpr std::optional<Key> ch(int c) { return Key::character(static_cast<std::uint8_t>(c)); }
constexpr std::optional<Key> ext(int s) { return Key::extended(static_cast<std::uint8_t>(s)); }
constexpr std::optional<Key> nothing = std::nullopt;

KeyModifiers with(const std::string& held) {
  KeyModifiers m;
  m.shift = held.find('S') != std::string::npos;
  m.ctrl = held.find('C') != std::string::npos;
  m.alt = held.find('A') != std::string::npos;
  m.capsLock = held.find('L') != std::string::npos;
  m.numLock = held.find('N') != std::string::npos;
  m.system = held.find('G') != std::string::npos;
  return m;
}

struct Case {
  const char* code;
  char layoutCharacter;
  const char* held;  // S shift, C ctrl, A alt, L caps lock, N num lock, G system key
  std::optional<Key> expected;
};

// Key presses as a browser reports them on a US keyboard, with the page's layout character
// (the unshifted character, or 0 when the page does not know it).
const Case kBrowserKeys[] = {
    {"KeyA", 'a', "", ch('a')},
    {"KeyA", 0, "S", ch('A')},
    {"KeyS", 's', "L", ch('S')},
    {"KeyS", 's', "LS", ch('s')},
    {"KeyC", 'c', "C", ch(3)},
    {"KeyM", 'm', "A", ext(50)},
    {"KeyM", 'm', "G", nothing},
    {"Digit1", 0, "S", ch('!')},
    {"Digit0", '0', "A", ext(129)},
    {"Digit6", '6', "C", ch(30)},
    {"Quote", 0, "S", ch('"')},
    {"Slash", '/', "", ch('/')},
    {"Space", ' ', "", ch(32)},
    {"Enter", 0, "", ch(13)},
    {"Enter", 0, "C", ch(10)},
    {"NumpadEnter", 0, "N", ch(13)},
    {"Escape", 0, "", ch(27)},
    {"Backspace", 0, "C", ch(127)},
    {"Tab", 0, "S", ext(15)},
    {"F1", 0, "", ext(59)},
    {"F10", 0, "S", ext(93)},
    {"F12", 0, "A", ext(140)},
    {"ArrowUp", 0, "", ext(72)},
    {"ArrowLeft", 0, "C", ext(115)},
    {"PageUp", 0, "C", ext(132)},
    {"Delete", 0, "", ext(83)},
    {"Insert", 0, "A", nothing},
    {"Numpad7", 0, "N", ch('7')},
    {"Numpad7", 0, "", ext(71)},
    {"Numpad7", 0, "NS", ext(71)},
    {"Numpad5", 0, "", nothing},
    {"NumpadDecimal", 0, "N", ch('.')},
    {"NumpadAdd", 0, "", ch('+')},
    {"NumpadMultiply", 0, "C", nothing},
    {"Pause", 0, "C", Key::breakKey()},
    {"ScrollLock", 0, "C", Key::breakKey()},
    {"Pause", 0, "", nothing},
    {"ShiftLeft", 0, "S", nothing},
    {"CapsLock", 0, "L", nothing},
    // Other layouts: letters follow the layout; a key the table does not know still types
    // the layout's ASCII character; a non-ASCII one falls back to the US character.
    {"KeyQ", 'a', "", ch('a')},
    {"KeyY", 'z', "A", ext(44)},
    {"IntlBackslash", '<', "", ch('<')},
    {"Semicolon", 0, "", ch(';')},
};

TEST(PcKeymap, BrowserKeyCodesDeliverThePcKeys) {
  for (const Case& c : kBrowserKeys) {
    EXPECT_EQ(pcKeyFor(keyPositionByCode(c.code), c.layoutCharacter, with(c.held)), c.expected)
        << c.code << " layout '" << c.layoutCharacter << "' held " << c.held;
  }
}

// A page that cannot tell the layout's character still types every letter and digit: the key
// at the position named KeyA to KeyZ or Digit0 to Digit9 gives its US character, a letter in
// upper case with Shift or Caps Lock, and with Ctrl a letter gives its control code.
TEST(PcKeymap, EveryLetterAndDigitTypesWithoutALayoutCharacter) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string code = std::string("Key") + static_cast<char>(letter - 'a' + 'A');
    const KeyPosition* key = keyPositionByCode(code);
    ASSERT_NE(key, nullptr) << code;
    EXPECT_EQ(pcKeyFor(key, 0, with("")), ch(letter)) << code;
    EXPECT_EQ(pcKeyFor(key, 0, with("S")), ch(letter - 'a' + 'A')) << code;
    EXPECT_EQ(pcKeyFor(key, 0, with("L")), ch(letter - 'a' + 'A')) << code;
    EXPECT_EQ(pcKeyFor(key, 0, with("C")), ch(letter - 'a' + 1)) << code;
  }
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string code = std::string("Digit") + digit;
    EXPECT_EQ(pcKeyFor(keyPositionByCode(code), 0, with("")), ch(digit)) << code;
  }
}

// Both numberings name the same keys: each usage and each code name once, and a look-up by
// either finds the same row.
TEST(PcKeymap, UsagesAndCodeNamesNameOneKeyEach) {
  std::set<int> usages;
  std::set<std::string> codes;
  for (int usage = 0; usage < 256; ++usage) {
    const KeyPosition* key = keyPositionByUsage(usage);
    if (key == nullptr) continue;
    EXPECT_TRUE(usages.insert(key->usage).second) << usage;
    EXPECT_TRUE(codes.insert(key->code).second) << key->code;
    EXPECT_EQ(keyPositionByCode(key->code), key) << key->code;
  }
  EXPECT_EQ(usages.size(), 92u);  // letters, digits, punctuation, F keys, editing block, keypad
  EXPECT_EQ(keyPositionByCode("NoSuchKey"), nullptr);
  EXPECT_EQ(keyPositionByUsage(0), nullptr);
}

}  // namespace
}  // namespace boxel
