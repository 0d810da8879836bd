#include "host/sdl/sdl_keymap.h"

namespace boxel {
namespace {

struct Modifiers {
  bool shift, ctrl, alt, caps, numLock, gui;
};

Modifiers modifiersOf(std::uint16_t mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
          (mod & KMOD_CAPS) != 0,  (mod & KMOD_NUM) != 0,  (mod & KMOD_GUI) != 0};
}

constexpr std::optional<Key> none = std::nullopt;
constexpr Key extended(int scan) { return Key::extended(static_cast<std::uint8_t>(scan)); }
constexpr Key character(int code) { return Key::character(static_cast<std::uint8_t>(code)); }

// PC scan codes of the letters a to z, used for Alt+letter.
constexpr std::uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The character a key shows with Shift on a US keyboard, given its unshifted character.
char usShifted(char c) {
  switch (c) {
    case '`': return '~';
    case '1': return '!';
    case '2': return '@';
    case '3': return '#';
    case '4': return '$';
    case '5': return '%';
    case '6': return '^';
    case '7': return '&';
    case '8': return '*';
    case '9': return '(';
    case '0': return ')';
    case '-': return '_';
    case '=': return '+';
    case '[': return '{';
    case ']': return '}';
    case '\\': return '|';
    case ';': return ':';
    case '\'': return '"';
    case ',': return '<';
    case '.': return '>';
    case '/': return '?';
    default: return c;
  }
}

// The unshifted character of a key on a US keyboard, by its position; 0 for none.
char usCharacterAt(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
  }
}

// F1 to F12: plain, with Shift, with Ctrl, with Alt (Alt wins over Ctrl, Ctrl over Shift).
std::optional<Key> functionKey(int index, Modifiers m) {
  constexpr int kFirst[4] = {59, 84, 94, 104};   // F1 to F10
  constexpr int kEleven[4] = {133, 135, 137, 139};  // F11; F12 is one more
  int variant = m.alt ? 3 : m.ctrl ? 2 : m.shift ? 1 : 0;
  if (index < 10) return extended(kFirst[variant] + index);
  return extended(kEleven[variant] + (index - 10));
}

// The cursor and editing block, also the keypad with Num Lock off. Ctrl gives its own codes
// for six of them; Alt gives nothing.
std::optional<Key> editingKey(int scan, Modifiers m) {
  if (m.alt) return none;
  if (!m.ctrl) return extended(scan);
  switch (scan) {
    case 75: return extended(115);  // Left
    case 77: return extended(116);  // Right
    case 79: return extended(117);  // End
    case 81: return extended(118);  // Page Down
    case 71: return extended(119);  // Home
    case 73: return extended(132);  // Page Up
    default: return none;
  }
}

int editingScanCode(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_HOME: return 71;
    case SDL_SCANCODE_UP: return 72;
    case SDL_SCANCODE_PAGEUP: return 73;
    case SDL_SCANCODE_LEFT: return 75;
    case SDL_SCANCODE_RIGHT: return 77;
    case SDL_SCANCODE_END: return 79;
    case SDL_SCANCODE_DOWN: return 80;
    case SDL_SCANCODE_PAGEDOWN: return 81;
    case SDL_SCANCODE_INSERT: return 82;
    case SDL_SCANCODE_DELETE: return 83;
    default: return 0;
  }
}

// Keypad digits and point: characters when Num Lock (inverted by Shift) is on, otherwise the
// editing key printed beside them. Returns false when the key is not one of them.
bool keypadDigitKey(SDL_Scancode scancode, Modifiers m, std::optional<Key>& result) {
  struct Pad {
    SDL_Scancode scancode;
    char digit;
    int scan;  // 0: the keypad 5, which is no editing key
  };
  static constexpr Pad kPad[] = {
      {SDL_SCANCODE_KP_7, '7', 71}, {SDL_SCANCODE_KP_8, '8', 72}, {SDL_SCANCODE_KP_9, '9', 73},
      {SDL_SCANCODE_KP_4, '4', 75}, {SDL_SCANCODE_KP_5, '5', 0},  {SDL_SCANCODE_KP_6, '6', 77},
      {SDL_SCANCODE_KP_1, '1', 79}, {SDL_SCANCODE_KP_2, '2', 80}, {SDL_SCANCODE_KP_3, '3', 81},
      {SDL_SCANCODE_KP_0, '0', 82}, {SDL_SCANCODE_KP_PERIOD, '.', 83},
  };
  for (const Pad& pad : kPad) {
    if (pad.scancode != scancode) continue;
    if (m.alt) {
      result = none;
    } else if (m.numLock != m.shift && !m.ctrl) {
      result = character(pad.digit);
    } else {
      result = pad.scan == 0 ? none : editingKey(pad.scan, m);
    }
    return true;
  }
  return false;
}

// Enter, Escape, Backspace, Tab, Space and the keypad's operators. Returns false when the key
// is not one of them.
bool controlKey(SDL_Scancode scancode, Modifiers m, std::optional<Key>& result) {
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      result = m.alt ? none : m.ctrl ? character(10) : character(13);
      return true;
    case SDL_SCANCODE_ESCAPE:
      result = m.alt ? none : character(27);
      return true;
    case SDL_SCANCODE_BACKSPACE:
      result = m.alt ? none : m.ctrl ? character(127) : character(8);
      return true;
    case SDL_SCANCODE_TAB:
      result = (m.alt || m.ctrl) ? none : m.shift ? extended(15) : character(9);
      return true;
    case SDL_SCANCODE_SPACE:
      result = character(32);
      return true;
    case SDL_SCANCODE_KP_PLUS:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_DIVIDE: {
      const char c = scancode == SDL_SCANCODE_KP_PLUS    ? '+'
                     : scancode == SDL_SCANCODE_KP_MINUS ? '-'
                     : scancode == SDL_SCANCODE_KP_MULTIPLY ? '*'
                                                            : '/';
      result = (m.alt || m.ctrl) ? none : character(c);
      return true;
    }
    default:
      return false;
  }
}

std::optional<Key> letterKey(char letter, Modifiers m) {
  const int index = letter - 'a';
  if (m.alt) return m.ctrl ? none : extended(kLetterScanCodes[index]);
  if (m.ctrl) return character(index + 1);
  const bool upper = m.shift != m.caps;
  return character(upper ? 'A' + index : letter);
}

std::optional<Key> symbolKey(char c, Modifiers m) {
  if (m.alt) {
    if (m.ctrl) return none;
    if (c >= '1' && c <= '9') return extended(120 + (c - '1'));
    if (c == '0') return extended(129);
    if (c == '-') return extended(130);
    if (c == '=') return extended(131);
    return none;
  }
  if (m.ctrl) {
    switch (c) {
      case '[': return character(27);
      case '\\': return character(28);
      case ']': return character(29);
      case '6': return character(30);
      case '-': return character(31);
      case '2': return extended(3);  // Ctrl+@, the NUL character
      default: return none;
    }
  }
  return character(m.shift ? usShifted(c) : c);
}

}  // namespace

std::optional<Key> keyForKeydown(SDL_Keycode sym, SDL_Scancode scancode, std::uint16_t modifiers) {
  const Modifiers m = modifiersOf(modifiers);
  // Combinations with the system key belong to the desktop.
  if (m.gui) return none;

  // Ctrl+Pause, and Ctrl+Scroll Lock where the keyboard has no Pause key, are the break key.
  if (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK)
    return m.ctrl ? std::optional<Key>(Key::breakKey()) : none;

  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return functionKey(scancode - SDL_SCANCODE_F1, m);
  if (int scan = editingScanCode(scancode); scan != 0) return editingKey(scan, m);

  std::optional<Key> result;
  if (keypadDigitKey(scancode, m, result) || controlKey(scancode, m, result)) return result;

  // Printable keys: the layout's own unshifted character when it is ASCII (so letters land
  // where the host layout puts them), otherwise the US character at that position.
  char base = (sym >= 32 && sym <= 126) ? static_cast<char>(sym) : usCharacterAt(scancode);
  if (base == 0) return none;
  if (base >= 'a' && base <= 'z') return letterKey(base, m);
  if (base >= 'A' && base <= 'Z') return letterKey(static_cast<char>(base - 'A' + 'a'), m);
  return symbolKey(base, m);
}

bool isFullScreenToggle(SDL_Keycode sym, std::uint16_t modifiers) {
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  return enter && (modifiers & KMOD_ALT) != 0 && (modifiers & (KMOD_CTRL | KMOD_GUI | KMOD_SHIFT)) == 0;
}

}  // namespace boxel
