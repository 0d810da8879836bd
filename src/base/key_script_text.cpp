#include "base/key_script_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "base/decimal.h"
#include "base/near_miss.h"
#include "base/printable.h"

namespace boxel {
namespace {

// ---------------------------------------------------------------------------------------------
// Times

// A TIME held exactly: the whole seconds and the digits after the point with trailing zeros
// dropped, so that equal times compare equal and no binary rounding creeps in.
struct ExactSeconds {
  std::uint64_t whole = 0;
  std::string_view fraction;

  friend bool operator<(const ExactSeconds& a, const ExactSeconds& b) {
    // Without trailing zeros, digit strings after the point order like the fractions they write.
    return a.whole != b.whole ? a.whole < b.whole : a.fraction < b.fraction;
  }
};

enum class TimeFault { None, Malformed, TooLarge };

// Digits, optionally a point and more digits: "0", "2", "12.5". No sign, exponent or blanks.
TimeFault parseSeconds(std::string_view text, ExactSeconds& seconds) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (!allDigits(whole)) return TimeFault::Malformed;
  if (point != std::string_view::npos && !allDigits(fraction)) return TimeFault::Malformed;
  const auto wholeValue = parseUnsigned(whole);
  if (!wholeValue) return TimeFault::TooLarge;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  seconds = {*wholeValue, fraction};
  return TimeFault::None;
}

// floor(seconds x 1193180), or nullopt when it does not fit in the clock.
std::optional<Clocks> momentOf(const ExactSeconds& seconds) {
  // floor(0.d1d2...dk x C): multiply the digit string by C from its last digit, long-hand; the
  // carry out of the first digit is the whole part of the product. Every carry stays below C.
  Clocks carry = 0;
  for (auto digit = seconds.fraction.rbegin(); digit != seconds.fraction.rend(); ++digit) {
    carry = (static_cast<Clocks>(*digit - '0') * kClocksPerSecond + carry) / 10;
  }
  if (seconds.whole > (std::numeric_limits<Clocks>::max() - carry) / kClocksPerSecond) return std::nullopt;
  return seconds.whole * kClocksPerSecond + carry;
}

// ---------------------------------------------------------------------------------------------
// Keys

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Esc", Key::character(kEscCharacter)},
    NamedKey{"Enter", Key::character(kEnterCharacter)},
    NamedKey{"Space", Key::character(32)},
    NamedKey{"Tab", Key::character(9)},
    NamedKey{"Backspace", Key::character(8)},
    NamedKey{"Comma", Key::character(44)},
    NamedKey{"Colon", Key::character(58)},
    NamedKey{"F1", Key::extended(59)},
    NamedKey{"F2", Key::extended(60)},
    NamedKey{"F3", Key::extended(61)},
    NamedKey{"F4", Key::extended(62)},
    NamedKey{"F5", Key::extended(63)},
    NamedKey{"F6", Key::extended(64)},
    NamedKey{"F7", Key::extended(65)},
    NamedKey{"F8", Key::extended(66)},
    NamedKey{"F9", Key::extended(67)},
    NamedKey{"F10", Key::extended(68)},
    NamedKey{"Up", Key::extended(72)},
    NamedKey{"Down", Key::extended(80)},
    NamedKey{"Left", Key::extended(75)},
    NamedKey{"Right", Key::extended(77)},
    NamedKey{"Home", Key::extended(71)},
    NamedKey{"End", Key::extended(79)},
    NamedKey{"PgUp", Key::extended(73)},
    NamedKey{"PgDn", Key::extended(81)},
    NamedKey{"Ins", Key::extended(82)},
    NamedKey{"Del", Key::extended(83)},
    NamedKey{"Break", Key::breakKey()},
};

// The prefixes of the numbered forms, for keys without a name.
constexpr std::string_view kCharPrefix = "Char";
constexpr std::string_view kScanPrefix = "Scan";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool standsForItself(unsigned char byte) { return byte > 0x20 && byte < 0x7F && byte != ',' && byte != ':'; }

// "Char65" or "scan200": the code after the prefix, 0 to 255.
std::optional<std::uint8_t> numbered(std::string_view text, std::string_view prefix) {
  if (text.size() <= prefix.size() || !equalIgnoringAsciiCase(text.substr(0, prefix.size()), prefix))
    return std::nullopt;
  const auto value = parseUnsigned(text.substr(prefix.size()));
  if (!value || *value > 255 || text.size() > prefix.size() + 3) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

// A single printable character other than ',' and ':' stands for itself (a blank too);
// anything longer is a key name in any case.
std::optional<Key> parseKeyName(std::string_view text) {
  if (text.size() == 1) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte == ' ' || standsForItself(byte)) return Key::character(byte);
    return std::nullopt;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (equalIgnoringAsciiCase(text, named.name)) return named.key;
  }
  if (auto code = numbered(text, kCharPrefix)) return Key::character(*code);
  if (auto code = numbered(text, kScanPrefix)) return Key::extended(*code);
  return std::nullopt;
}

// What a message says about a key name that is none: the names it is probably a slip for, or
// the range of a numbered form, and where the names are listed.
std::string whatKeyIsMeant(std::string_view text) {
  constexpr std::string_view kWhereListed = "boxel --help lists the key names";
  for (std::string_view prefix : {kCharPrefix, kScanPrefix}) {
    if (text.size() > prefix.size() && equalIgnoringAsciiCase(text.substr(0, prefix.size()), prefix) &&
        allDigits(text.substr(prefix.size())))
      return std::string(prefix) + "N takes N from 0 to 255";
  }
  std::vector<std::string_view> names;
  names.reserve(kNamedKeys.size());
  for (const NamedKey& named : kNamedKeys) names.push_back(named.name);
  const std::vector<std::string_view> likely = nearMisses(text, names);
  if (likely.empty()) return std::string(kWhereListed);
  return "did you mean " + alternatives(likely) + "? " + std::string(kWhereListed);
}

// ---------------------------------------------------------------------------------------------
// Entries

// One entry read: its exact time (for the order check) and its key.
struct Entry {
  ExactSeconds seconds;
  ScriptedKey key;
};

// Reads one entry, or says what is wrong with it (the entry quoted first).
std::variant<Entry, std::string> parseEntry(std::string_view entry) {
  const std::string shown = quotedPrintable(entry);
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return shown + " is not TIME:KEY";
  const std::string_view timeText = entry.substr(0, colon);
  const std::string_view keyText = entry.substr(colon + 1);
  Entry parsed;
  switch (parseSeconds(timeText, parsed.seconds)) {
    case TimeFault::Malformed:
      return shown + ": time " + quotedPrintable(timeText) + " is not a decimal number of seconds";
    case TimeFault::TooLarge: return shown + ": time " + quotedPrintable(timeText) + " is too large";
    case TimeFault::None: break;
  }
  const auto moment = momentOf(parsed.seconds);
  if (!moment) return shown + ": time " + quotedPrintable(timeText) + " is too large";
  if (keyText.empty()) return shown + ": no key after ':'";
  const auto key = parseKeyName(keyText);
  if (!key) return shown + ": " + quotedPrintable(keyText) + " is not a key (" + whatKeyIsMeant(keyText) + ")";
  parsed.key = {*moment, *key};
  return parsed;
}

}  // namespace

namespace {
void (*keyScriptTurn)() = nullptr;
}  // namespace

void setKeyScriptTurn(void (*turn)()) { keyScriptTurn = turn; }

std::variant<std::vector<ScriptedKey>, KeyScriptError> parseKeyScript(std::string_view text) {
  std::vector<ScriptedKey> keys;
  ExactSeconds previous;
  int entryNumber = 0;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t lineEnd = text.find('\n');
    std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;  // an empty line holds no entry

    for (;;) {
      ++entryNumber;
      if (keyScriptTurn != nullptr && entryNumber % kKeyScriptTurnEntries == 0) keyScriptTurn();
      const std::size_t comma = line.find(',');
      const std::string_view entryText = line.substr(0, comma);
      auto parsed = parseEntry(entryText);
      if (auto* detail = std::get_if<std::string>(&parsed)) return KeyScriptError{lineNumber, entryNumber, *detail};
      const Entry& entry = std::get<Entry>(parsed);
      if (!keys.empty() && entry.seconds < previous) {
        return KeyScriptError{lineNumber, entryNumber,
                              quotedPrintable(entryText) + ": its time is earlier than that of the entry before"};
      }
      keys.push_back(entry.key);
      previous = entry.seconds;
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
  }
  return keys;
}

std::string formatMoment(Clocks moment) {
  constexpr Clocks kPlaces = 10'000'000;  // seven decimal places: one step is 0.119 clocks
  const Clocks whole = moment / kClocksPerSecond;
  const Clocks rest = moment % kClocksPerSecond;  // below 1193180, so rest x 10^7 fits easily
  // Rounded up: TIME x 1193180 is then at least `moment` and less than moment + 0.12.
  const Clocks fraction = (rest * kPlaces + kClocksPerSecond - 1) / kClocksPerSecond;
  std::string text = std::to_string(whole);
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  digits.insert(0, 7 - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

std::string keyScriptName(Key key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return std::string(named.name);
  }
  if (key.kind == Key::Kind::Character && standsForItself(key.code)) return std::string(1, static_cast<char>(key.code));
  const std::string_view prefix = key.kind == Key::Kind::Extended ? kScanPrefix : kCharPrefix;
  return std::string(prefix) + std::to_string(key.code);
}

std::string formatKeyScript(const std::vector<ScriptedKey>& keys) {
  std::string text;
  for (const ScriptedKey& key : keys) text += formatMoment(key.moment) + ":" + keyScriptName(key.key) + "\n";
  return text;
}

}  // namespace boxel
