/*
 * Table-driven checks that keyForKeydown turns one SDL keydown (keycode, scancode and modifier
 * mask) into the Key it should deliver: a character code, an extended code, the break key, or no
 * key at all. Each Case bundles those three inputs with the expected result. Each test loops over
 * its table and tags any failure with the case's label. The last test checks which keycode and
 * modifier combinations isFullScreenToggle accepts as Alt+Enter.
 */
#include "host/sdl/sdl_keymap.h"
#include "support/key_print.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace boxel {

namespace {

// One keydown and what it must deliver; `what` is only the label printed when the case fails.
struct Case {
  const char* what;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  // SDL modifier bits, possibly combined, as in KMOD_CAPS | KMOD_RSHIFT, where Shift undoes Caps
  // Lock and gives 's'.
  std::uint16_t mod;
  // Empty when the keydown must deliver no key: lone modifiers, lock keys, Pause without Ctrl,
  // keypad 5 with Num Lock off, Ctrl+5, and any combination with the system key.
  std::optional<Key> expected;
};

// The value is narrowed to 8 bits, so ch(13) is the character 13 that Enter delivers; a value
// above 255 would wrap.
constexpr std::optional<Key> ch(int c) { return Key::character(static_cast<std::uint8_t>(c)); }
// Extended code, narrowed the same way; in the table below F1 gives ext(59) and Shift+F1 gives
// ext(84).
constexpr std::optional<Key> ext(int s) { return Key::extended(static_cast<std::uint8_t>(s)); }
// A readable name for an empty expectation in the tables.
constexpr std::optional<Key> nothing = std::nullopt;

// A US keyboard: the keycode of a printable key is its unshifted character.
const Case kUsKeyboard[] = {
    {"a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, ch('a')},
    {"Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, ch('A')},
    {"Caps Lock+s", SDLK_s, SDL_SCANCODE_S, KMOD_CAPS, ch('S')},
    {"Caps Lock+Shift+s", SDLK_s, SDL_SCANCODE_S, KMOD_CAPS | KMOD_RSHIFT, ch('s')},
    {"Caps Lock+1", SDLK_1, SDL_SCANCODE_1, KMOD_CAPS, ch('1')},
    {"Num Lock+h", SDLK_h, SDL_SCANCODE_H, KMOD_NUM, ch('h')},
    {"z", SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, ch('z')},
    {"0", SDLK_0, SDL_SCANCODE_0, KMOD_NONE, ch('0')},
    {"Shift+1", SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT, ch('!')},
    {"Shift+2", SDLK_2, SDL_SCANCODE_2, KMOD_LSHIFT, ch('@')},
    {"Shift+0", SDLK_0, SDL_SCANCODE_0, KMOD_RSHIFT, ch(')')},
    {"-", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, ch('-')},
    {"Shift+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LSHIFT, ch('+')},
    {"Shift+;", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, ch(':')},
    {"Shift+'", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, ch('"')},
    {"Shift+`", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, KMOD_LSHIFT, ch('~')},
    {"Shift+\\", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LSHIFT, ch('|')},
    {"Shift+/", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, ch('?')},
    {",", SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_NONE, ch(',')},
    {"Shift+[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LSHIFT, ch('{')},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, ch(32)},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, ch(13)},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, ch(13)},
    {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, ch(10)},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, ch(27)},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, ch(8)},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, ch(9)},
    {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, ext(15)},
    {"Ctrl+a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, ch(1)},
    {"Ctrl+c", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL, ch(3)},
    {"Ctrl+Shift+z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, ch(26)},
    {"Ctrl+[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, ch(27)},
    {"Ctrl+5", SDLK_5, SDL_SCANCODE_5, KMOD_LCTRL, nothing},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, ext(59)},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, ext(68)},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, ext(133)},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, ext(134)},
    {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, ext(84)},
    {"Ctrl+F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_LCTRL, ext(103)},
    {"Alt+F4", SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, ext(107)},
    {"Alt+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_LALT, ext(140)},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, ext(72)},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, ext(80)},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, ext(75)},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, ext(77)},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, ext(71)},
    {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, ext(79)},
    {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, ext(73)},
    {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, ext(81)},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, ext(82)},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, ext(83)},
    {"Shift+Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_LSHIFT, ext(72)},
    {"Ctrl+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, ext(115)},
    {"Ctrl+Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL, ext(132)},
    {"keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, ch('8')},
    {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, ext(72)},
    {"Shift+keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, ext(72)},
    {"keypad point, Num Lock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, ext(83)},
    {"keypad 5, Num Lock off", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, nothing},
    {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, ch('+')},
    {"Alt+a", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, ext(30)},
    {"Alt+Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_LALT | KMOD_LSHIFT, ext(30)},
    {"right Alt+q", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, ext(16)},
    {"Alt+m", SDLK_m, SDL_SCANCODE_M, KMOD_LALT, ext(50)},
    {"Alt+z", SDLK_z, SDL_SCANCODE_Z, KMOD_LALT, ext(44)},
    {"Alt+1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, ext(120)},
    {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, ext(129)},
    {"Alt+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT, ext(131)},
    {"Ctrl+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, Key::breakKey()},
    {"Ctrl+Scroll Lock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, Key::breakKey()},
    {"Pause alone", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, nothing},
    {"left Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, nothing},
    {"right Ctrl alone", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, nothing},
    {"Alt alone", SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, nothing},
    {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, nothing},
    {"Num Lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, nothing},
    {"system key+a", SDLK_a, SDL_SCANCODE_A, KMOD_LGUI, nothing},
};

// EXPECT rather than ASSERT, so every failing row is reported with its own label, not only the
// first.
TEST(SdlKeymap, UsKeyboardDeliversThePcKeys) {
  for (const Case& c : kUsKeyboard) {
    // keyForKeydown takes the modifier mask as a 16-bit value.
    EXPECT_EQ(keyForKeydown(c.sym, c.scancode, static_cast<std::uint16_t>(c.mod)), c.expected) << c.what;
  }
}

// Letters follow the host layout's letter on the key; a key whose own symbol is not ASCII
// falls back to the US character at its position.
TEST(SdlKeymap, OtherLayouts) {
  // Keycode and scancode disagree in these cases. In the first, the keycode's letter wins, so
  // SDLK_a in the Q position gives 'a'. In the second, Alt+z in the Y position still gives
  // ext(44), matching the US Alt+z row. In the third, keycode 0xF6 is not ASCII, so the scancode's
  // US character ';' is used.
  const Case cases[] = {
      {"French layout: key A in the US Q position", SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, ch('a')},
      {"German layout: Alt+z in the US Y position", SDLK_z, SDL_SCANCODE_Y, KMOD_LALT, ext(44)},
      {"German layout: o-umlaut in the US ; position", SDL_Keycode{0xF6}, SDL_SCANCODE_SEMICOLON, KMOD_NONE, ch(';')},
  };
  // Same check as the US table, with a failing row's label in the message.
  for (const Case& c : cases) {
    EXPECT_EQ(keyForKeydown(c.sym, c.scancode, static_cast<std::uint16_t>(c.mod)), c.expected) << c.what;
  }
}

// Only the keycode and the modifier mask are passed; the scancode plays no part in this decision.
TEST(SdlKeymap, AltEnterTogglesFullScreen) {
  EXPECT_TRUE(isFullScreenToggle(SDLK_RETURN, KMOD_LALT));
  // Keypad Enter counts too, right Alt counts as well as left, and a Num Lock bit in the mask does
  // not prevent the toggle.
  EXPECT_TRUE(isFullScreenToggle(SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM));
  EXPECT_FALSE(isFullScreenToggle(SDLK_RETURN, KMOD_NONE));
  // Ctrl together with Alt stops the toggle, so Alt must come without Ctrl.
  EXPECT_FALSE(isFullScreenToggle(SDLK_RETURN, KMOD_LALT | KMOD_LCTRL));
  // Alt with any key other than Enter is no toggle; Alt+a goes through keyForKeydown and delivers
  // ext(30).
  EXPECT_FALSE(isFullScreenToggle(SDLK_a, KMOD_LALT));
}

}  // namespace
}  // namespace boxel
