#pragma once
// Keys as the keyboard delivers them, and the short texts that the key reads return.

#include <cstdint>
#include <string_view>

namespace boxel {

// The character codes of the two keys the program itself knows by code: Enter pauses, Esc ends.
inline constexpr char kEnterCharacter = 13;
inline constexpr char kEscCharacter = 27;

// One key in the keyboard queue: a character key (one byte), an extended key (known by its
// PC scan code: F1 = 59, Up = 72 ...) or the break key, which carries neither.
struct Key {
  enum class Kind : std::uint8_t { Character, Extended, Break };
  Kind kind = Kind::Character;
  std::uint8_t code = 0;

  static constexpr Key character(std::uint8_t c) { return {Kind::Character, c}; }
  static constexpr Key extended(std::uint8_t scan) { return {Kind::Extended, scan}; }
  static constexpr Key breakKey() { return {Kind::Break, 0}; }
  friend constexpr bool operator==(Key, Key) = default;
};

// What a key read returns: empty, one character, or NUL followed by a scan code.
// Fixed size, so that polling never allocates.
class KeyText {
 public:
  constexpr KeyText() = default;
  static constexpr KeyText of(Key key) {
    KeyText text;
    if (key.kind == Key::Kind::Extended) {
      text.bytes_[0] = '\0';
      text.bytes_[1] = static_cast<char>(key.code);
      text.length_ = 2;
    } else {
      text.bytes_[0] = static_cast<char>(key.code);
      text.length_ = 1;
    }
    return text;
  }
  static constexpr KeyText character(char c) { return of(Key::character(static_cast<std::uint8_t>(c))); }

  constexpr bool empty() const { return length_ == 0; }
  constexpr int length() const { return length_; }
  constexpr std::string_view view() const { return {bytes_, length_}; }
  // True when the text is exactly the one character c.
  constexpr bool is(char c) const { return length_ == 1 && bytes_[0] == c; }
  friend constexpr bool operator==(const KeyText& a, const KeyText& b) { return a.view() == b.view(); }

 private:
  char bytes_[2] = {0, 0};
  std::uint8_t length_ = 0;
};

}  // namespace boxel
