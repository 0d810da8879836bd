#include "host/keys/pc_keymap.h"

namespace boxel {
namespace {

using R = KeyRole;

// Every key the mapping knows, by position. Usages and code names are those of the USB HID
// keyboard page and of the browsers' keyboard events for the key at that place.
constexpr KeyPosition kKeys[] = {
    {4, "KeyA", R::Printable, 'a'},
    {5, "KeyB", R::Printable, 'b'},
    {6, "KeyC", R::Printable, 'c'},
    {7, "KeyD", R::Printable, 'd'},
    {8, "KeyE", R::Printable, 'e'},
    {9, "KeyF", R::Printable, 'f'},
    {10, "KeyG", R::Printable, 'g'},
    {11, "KeyH", R::Printable, 'h'},
    {12, "KeyI", R::Printable, 'i'},
    {13, "KeyJ", R::Printable, 'j'},
    {14, "KeyK", R::Printable, 'k'},
    {15, "KeyL", R::Printable, 'l'},
    {16, "KeyM", R::Printable, 'm'},
    {17, "KeyN", R::Printable, 'n'},
    {18, "KeyO", R::Printable, 'o'},
    {19, "KeyP", R::Printable, 'p'},
    {20, "KeyQ", R::Printable, 'q'},
    {21, "KeyR", R::Printable, 'r'},
    {22, "KeyS", R::Printable, 's'},
    {23, "KeyT", R::Printable, 't'},
    {24, "KeyU", R::Printable, 'u'},
    {25, "KeyV", R::Printable, 'v'},
    {26, "KeyW", R::Printable, 'w'},
    {27, "KeyX", R::Printable, 'x'},
    {28, "KeyY", R::Printable, 'y'},
    {29, "KeyZ", R::Printable, 'z'},
    {30, "Digit1", R::Printable, '1'},
    {31, "Digit2", R::Printable, '2'},
    {32, "Digit3", R::Printable, '3'},
    {33, "Digit4", R::Printable, '4'},
    {34, "Digit5", R::Printable, '5'},
    {35, "Digit6", R::Printable, '6'},
    {36, "Digit7", R::Printable, '7'},
    {37, "Digit8", R::Printable, '8'},
    {38, "Digit9", R::Printable, '9'},
    {39, "Digit0", R::Printable, '0'},
    {40, "Enter", R::Enter},
    {41, "Escape", R::Escape},
    {42, "Backspace", R::Backspace},
    {43, "Tab", R::Tab},
    {44, "Space", R::Space},
    {45, "Minus", R::Printable, '-'},
    {46, "Equal", R::Printable, '='},
    {47, "BracketLeft", R::Printable, '['},
    {48, "BracketRight", R::Printable, ']'},
    {49, "Backslash", R::Printable, '\\'},
    {51, "Semicolon", R::Printable, ';'},
    {52, "Quote", R::Printable, '\''},
    {53, "Backquote", R::Printable, '`'},
    {54, "Comma", R::Printable, ','},
    {55, "Period", R::Printable, '.'},
    {56, "Slash", R::Printable, '/'},
    {58, "F1", R::Function, 0},
    {59, "F2", R::Function, 1},
    {60, "F3", R::Function, 2},
    {61, "F4", R::Function, 3},
    {62, "F5", R::Function, 4},
    {63, "F6", R::Function, 5},
    {64, "F7", R::Function, 6},
    {65, "F8", R::Function, 7},
    {66, "F9", R::Function, 8},
    {67, "F10", R::Function, 9},
    {68, "F11", R::Function, 10},
    {69, "F12", R::Function, 11},
    {71, "ScrollLock", R::BreakKey},
    {72, "Pause", R::BreakKey},
    {73, "Insert", R::Editing, 0, 82},
    {74, "Home", R::Editing, 0, 71},
    {75, "PageUp", R::Editing, 0, 73},
    {76, "Delete", R::Editing, 0, 83},
    {77, "End", R::Editing, 0, 79},
    {78, "PageDown", R::Editing, 0, 81},
    {79, "ArrowRight", R::Editing, 0, 77},
    {80, "ArrowLeft", R::Editing, 0, 75},
    {81, "ArrowDown", R::Editing, 0, 80},
    {82, "ArrowUp", R::Editing, 0, 72},
    {84, "NumpadDivide", R::KeypadOperator, '/'},
    {85, "NumpadMultiply", R::KeypadOperator, '*'},
    {86, "NumpadSubtract", R::KeypadOperator, '-'},
    {87, "NumpadAdd", R::KeypadOperator, '+'},
    {88, "NumpadEnter", R::Enter},
    {89, "Numpad1", R::KeypadDigit, '1', 79},
    {90, "Numpad2", R::KeypadDigit, '2', 80},
    {91, "Numpad3", R::KeypadDigit, '3', 81},
    {92, "Numpad4", R::KeypadDigit, '4', 75},
    {93, "Numpad5", R::KeypadDigit, '5', 0},
    {94, "Numpad6", R::KeypadDigit, '6', 77},
    {95, "Numpad7", R::KeypadDigit, '7', 71},
    {96, "Numpad8", R::KeypadDigit, '8', 72},
    {97, "Numpad9", R::KeypadDigit, '9', 73},
    {98, "Numpad0", R::KeypadDigit, '0', 82},
    {99, "NumpadDecimal", R::KeypadDigit, '.', 83},
};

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

// F1 to F12: plain, with Shift, with Ctrl, with Alt (Alt wins over Ctrl, Ctrl over Shift).
Key functionKey(int index, KeyModifiers m) {
  constexpr int kFirst[4] = {59, 84, 94, 104};      // F1 to F10
  constexpr int kEleven[4] = {133, 135, 137, 139};  // F11; F12 is one more
  const int variant = m.alt ? 3 : m.ctrl ? 2 : m.shift ? 1 : 0;
  if (index < 10) return extended(kFirst[variant] + index);
  return extended(kEleven[variant] + (index - 10));
}

// The cursor and editing block, also the keypad with Num Lock off. Ctrl gives its own codes
// for six of them; Alt gives nothing.
std::optional<Key> editingKey(int scan, KeyModifiers m) {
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

// Keypad digits and point: characters when Num Lock (inverted by Shift) is on, otherwise the
// editing key printed beside them.
std::optional<Key> keypadDigitKey(const KeyPosition& key, KeyModifiers m) {
  if (m.alt) return none;
  if (m.numLock != m.shift && !m.ctrl) return character(key.character);
  return key.scan == 0 ? none : editingKey(key.scan, m);
}

std::optional<Key> letterKey(char letter, KeyModifiers m) {
  const int index = letter - 'a';
  if (m.alt) return m.ctrl ? none : std::optional<Key>(extended(kLetterScanCodes[index]));
  if (m.ctrl) return character(index + 1);
  const bool upper = m.shift != m.capsLock;
  return character(upper ? 'A' + index : letter);
}

std::optional<Key> symbolKey(char c, KeyModifiers m) {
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
      case '[': return character(kEscCharacter);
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

// Enter, Escape, Backspace, Tab, Space and the keypad's operators; nothing for other roles.
std::optional<Key> controlKey(const KeyPosition& key, KeyModifiers m) {
  switch (key.role) {
    case R::Enter: return m.alt ? none : m.ctrl ? character(10) : character(kEnterCharacter);
    case R::Escape: return m.alt ? none : std::optional<Key>(character(kEscCharacter));
    case R::Backspace: return m.alt ? none : m.ctrl ? character(127) : character(8);
    case R::Tab: return (m.alt || m.ctrl) ? none : m.shift ? extended(15) : character(9);
    case R::Space: return character(32);
    case R::KeypadOperator: return (m.alt || m.ctrl) ? none : std::optional<Key>(character(key.character));
    default: return none;
  }
}

// Letters, digits and punctuation: the layout's own character when it is ASCII (so letters
// land where the host layout puts them), otherwise the US character at the key's position.
std::optional<Key> printableKey(const KeyPosition* position, char layoutCharacter, KeyModifiers m) {
  char base = (layoutCharacter >= 32 && layoutCharacter <= 126) ? layoutCharacter : 0;
  if (base == 0 && position != nullptr && position->role == R::Printable) base = position->character;
  if (base == 0) return none;
  if (base >= 'a' && base <= 'z') return letterKey(base, m);
  if (base >= 'A' && base <= 'Z') return letterKey(static_cast<char>(base - 'A' + 'a'), m);
  return symbolKey(base, m);
}

}  // namespace

const KeyPosition* keyPositionByUsage(int usage) {
  for (const KeyPosition& key : kKeys) {
    if (key.usage == usage) return &key;
  }
  return nullptr;
}

const KeyPosition* keyPositionByCode(std::string_view code) {
  for (const KeyPosition& key : kKeys) {
    if (code == key.code) return &key;
  }
  return nullptr;
}

std::optional<Key> pcKeyFor(const KeyPosition* position, char layoutCharacter, KeyModifiers m) {
  // Combinations with the system key belong to the desktop.
  if (m.system) return none;
  if (position != nullptr) {
    switch (position->role) {
      case R::BreakKey: return m.ctrl ? std::optional<Key>(Key::breakKey()) : none;
      case R::Function: return functionKey(position->character, m);
      case R::Editing: return editingKey(position->scan, m);
      case R::KeypadDigit: return keypadDigitKey(*position, m);
      case R::Printable: break;
      default: return controlKey(*position, m);
    }
  }
  return printableKey(position, layoutCharacter, m);
}

}  // namespace boxel
