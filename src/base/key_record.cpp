/*
 * Turns logged keys into the input script's text, one "moment:name" line per key. Moments print in
 * seconds with the fewest decimals that still name their exact clock. Names come from the table
 * first, then the printable character itself, then a Char/Ext code name, which keyOfCodeName reads
 * back into the same key.
 */
#include "base/key_record.h"

#include <array>
#include <charconv>

namespace boxel {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

// The names the input script gives keys that are not printable characters of their own.
constexpr std::array kNames = {
    NamedKey{"Esc", Key::character(27)},     NamedKey{"Enter", Key::character(13)},
    NamedKey{"Space", Key::character(32)},   NamedKey{"Tab", Key::character(9)},
    NamedKey{"Backspace", Key::character(8)}, NamedKey{"Comma", Key::character(44)},
    NamedKey{"Colon", Key::character(58)},   NamedKey{"F1", Key::extended(59)},
    NamedKey{"F2", Key::extended(60)},       NamedKey{"F3", Key::extended(61)},
    NamedKey{"F4", Key::extended(62)},       NamedKey{"F5", Key::extended(63)},
    NamedKey{"F6", Key::extended(64)},       NamedKey{"F7", Key::extended(65)},
    NamedKey{"F8", Key::extended(66)},       NamedKey{"F9", Key::extended(67)},
    NamedKey{"F10", Key::extended(68)},      NamedKey{"Up", Key::extended(72)},
    NamedKey{"Down", Key::extended(80)},     NamedKey{"Left", Key::extended(75)},
    NamedKey{"Right", Key::extended(77)},    NamedKey{"Home", Key::extended(71)},
    NamedKey{"End", Key::extended(79)},      NamedKey{"PgUp", Key::extended(73)},
    NamedKey{"PgDn", Key::extended(81)},     NamedKey{"Ins", Key::extended(82)},
    NamedKey{"Del", Key::extended(83)},      NamedKey{"Break", Key::breakKey()},
};

// Only the text is lowered, and only ASCII capitals, so the prefix must be given in lower case:
// "CHAR65" matches "char".
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string formatMoment(Clocks clock) {
  const Clocks whole = clock / kClocksPerSecond;
  const Clocks rest = clock % kClocksPerSecond;
  std::string text = std::to_string(whole);
  // The fraction f / 10^k must lie in [rest / C, (rest + 1) / C): the smallest f at or above
  // the lower end, with the fewest digits k for which it still lies below the upper end.
  Clocks scale = 1;
  for (int digits = 0; digits <= 7; ++digits, scale *= 10) {
    // This is the ceiling of rest·10^k/C. For half a second, rest is 596590. With k=0 it gives 1,
    // which is rejected since 1193180 ≥ 596591. With k=1 it gives 5, which is accepted since
    // 5965900 < 5965910, so the text is "0.5". rest stays below C, so every product fits easily in
    // 64 bits.
    const Clocks fraction = (rest * scale + kClocksPerSecond - 1) / kClocksPerSecond;
    if (fraction * kClocksPerSecond >= (rest + 1) * scale) continue;
    // Only a rest of 0 passes with no digits; any other rest gives fraction 1, which always fails
    // the test.
    if (digits == 0) return text;
    std::string digitsText = std::to_string(fraction);
    text += '.';
    // Leading zeros are restored, so fraction 3 with two digits prints ".03".
    text.append(static_cast<std::size_t>(digits) - digitsText.size(), '0');
    return text + digitsText;
  }
  return text;  // not reached: seven digits always fit
}

std::string keyScriptName(Key key) {
  for (const NamedKey& named : kNames) {
    if (named.key == key) return std::string(named.name);
  }
  // Space (0x20) is excluded here because it is named in the table.
  if (key.kind == Key::Kind::Character && key.code > 0x20 && key.code < 0x7F) return std::string(1, static_cast<char>(key.code));
  // Break always matches the table, so only Character or Extended keys reach this line, e.g. an
  // extended code 99 becomes "Ext99".
  return (key.kind == Key::Kind::Character ? "Char" : "Ext") + std::to_string(key.code);
}

std::optional<Key> keyOfCodeName(std::string_view name) {
  bool extended;
  if (startsWithIgnoringCase(name, "char")) {
    extended = false;
    name.remove_prefix(4);
  } else if (startsWithIgnoringCase(name, "ext")) {
    extended = true;
    name.remove_prefix(3);
  } else {
    return std::nullopt;
  }
  // Up to three digits are allowed, and from_chars rejects any sign or other character; 256–999
  // then fail the range check.
  if (name.empty() || name.size() > 3) return std::nullopt;
  unsigned code = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), code);
  if (error != std::errc{} || end != name.data() + name.size() || code > 255) return std::nullopt;
  const auto byte = static_cast<std::uint8_t>(code);
  return extended ? Key::extended(byte) : Key::character(byte);
}

// An empty list gives empty text.
std::string formatKeyScript(const std::vector<ScriptedKey>& keys) {
  std::string text;
  for (const ScriptedKey& entry : keys) {
    text += formatMoment(entry.moment);
    text += ':';
    text += keyScriptName(entry.key);
    text += '\n';
  }
  return text;
}

}  // namespace boxel
