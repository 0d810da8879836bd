#pragma once
// Turns a key pressed on the host keyboard into the key a PC keyboard would have delivered:
// a character code, an extended key's scan code, or the break key. The characters follow the
// US layout; letters follow the host layout's own letter on the key.
//
// One table knows every key by its position on the keyboard, under both numberings that hosts
// report positions in: the USB HID usage of the keyboard page (SDL's scancodes are these
// numbers) and the key code names of browser keyboard events ("KeyA", "ArrowUp", "Numpad7").
// The window of the desktop and the page in the browser both map keys through it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/key.h"

namespace boxel {

// The modifier and lock keys in effect for a key press.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
  bool system = false;  // the system ("Windows", "Super", "Command") key
};

// What a key at a position does on a PC keyboard.
enum class KeyRole : std::uint8_t {
  Printable,       // character: its unshifted US character
  Function,        // character: 0 for F1 ... 11 for F12
  Editing,         // scan: the cursor and editing block (Home, Up, ... Delete)
  KeypadDigit,     // character: the digit or point; scan: its editing key, 0 for keypad 5
  KeypadOperator,  // character: + - * /
  Enter,           // the main and the keypad Enter
  Escape,
  Backspace,
  Tab,
  Space,
  BreakKey,  // Pause, and Scroll Lock for keyboards without Pause: Ctrl+key is the break key
};

// One key of the table.
struct KeyPosition {
  std::uint16_t usage;  // USB HID usage on the keyboard page
  const char* code;     // the browser's key code name
  KeyRole role;
  char character = 0;
  std::uint8_t scan = 0;
};

// The key at a position, or nullptr for a key the table does not know (modifiers, lock keys,
// keys that deliver nothing on their own).
const KeyPosition* keyPositionByUsage(int usage);
const KeyPosition* keyPositionByCode(std::string_view code);

// One key press (a first press or an auto-repeat). position: the key's row in the table, or
// nullptr for a key it does not know. layoutCharacter: the host layout's unshifted character
// on the key when that is printable ASCII, else 0 (the US character at the key's position is
// used then). Returns nothing for keys that deliver nothing: combinations with the system key
// (they belong to the desktop) and combinations a PC keyboard has no code for.
std::optional<Key> pcKeyFor(const KeyPosition* position, char layoutCharacter, KeyModifiers modifiers);

}  // namespace boxel
