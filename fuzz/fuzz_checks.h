#pragma once
// What must hold for any input to the command-line readers. Each check returns an empty
// string when all is well, or says what went wrong. The libFuzzer targets abort on a
// complaint; the test suite replays the kept corpus through the same checks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/command_tail.h"
#include "base/key_script_text.h"

namespace boxel::fuzz {

// A message for standard error must stay on one line and send no control codes to the
// terminal, whatever bytes the user typed: text outside ASCII is shown as typed, so it must
// be well-formed UTF-8 with no C1 control (U+0080 to U+009F, lead byte 0xC2 then 0x80-0x9F).
inline std::string checkMessage(const std::string& message) {
  if (message.empty()) return "an empty error message";
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if (byte < 0x20 || byte == 0x7F) return "a control byte in the message: " + message;
    if (byte < 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (length == 0 || byte > 0xF4 || i + length > message.size()) return "broken UTF-8 in the message: " + message;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(message[i + k]) & 0xC0) != 0x80) return "broken UTF-8 in the message: " + message;
    }
    if (byte == 0xC2 && static_cast<unsigned char>(message[i + 1]) < 0xA0)
      return "a C1 control in the message: " + message;
    i += length - 1;
  }
  return {};
}

inline std::string checkMomentsInOrder(const std::vector<ScriptedKey>& keys) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].moment < keys[i - 1].moment) return "script moments out of order at key " + std::to_string(i);
  }
  return {};
}

// floor(TIME x 1193180) by plain 64-bit arithmetic on the whole TIME text, for times of at
// most 12 digits before and after the point, where every product fits: an independent
// reckoning of the moment. nullopt for longer times.
inline std::optional<std::uint64_t> expectedMoment(std::string_view time) {
  const std::size_t point = time.find('.');
  const std::string_view whole = time.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : time.substr(point + 1);
  if (whole.size() > 12 || fraction.size() > 12) return std::nullopt;
  std::uint64_t wholeValue = 0, fractionValue = 0, scale = 1;
  for (char c : whole) wholeValue = wholeValue * 10 + static_cast<std::uint64_t>(c - '0');
  for (char c : fraction) {
    fractionValue = fractionValue * 10 + static_cast<std::uint64_t>(c - '0');
    scale *= 10;
  }
  return wholeValue * 1193180 + fractionValue * 1193180 / scale;
}

// The --keys script: an error names the fault on one line; a script that is accepted has one
// key per entry (entries separated by commas or line ends, empty lines skipped), in order of
// moment, each at floor(TIME x 1193180); written out again, it reads as the same keys.
inline std::string checkKeyScript(const std::string& script) {
  const auto parsed = parseKeyScript(script);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) return checkMessage(error->detail);
  const auto& keys = std::get<std::vector<ScriptedKey>>(parsed);
  if (script.empty()) return keys.empty() ? std::string{} : "keys from an empty script";

  std::vector<std::string_view> entries;
  std::string_view lines = script;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::string_view rest = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (rest.ends_with('\r')) rest.remove_suffix(1);
    if (rest.empty()) continue;
    for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1)) {
      entries.push_back(rest.substr(0, comma));
    }
    entries.push_back(rest);
  }
  const auto again = parseKeyScript(formatKeyScript(keys));
  if (const auto* written = std::get_if<std::vector<ScriptedKey>>(&again); written == nullptr || *written != keys) {
    return "the script written out again reads differently";
  }
  if (entries.size() != keys.size()) {
    return std::to_string(entries.size()) + " entries but " + std::to_string(keys.size()) + " keys";
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto expected = expectedMoment(entries[i].substr(0, entries[i].find(':')));
    if (expected && *expected != keys[i].moment) {
      return "key " + std::to_string(i) + " at clock " + std::to_string(keys[i].moment) +
             ", not at floor(TIME x 1193180)";
    }
  }
  return checkMomentsInOrder(keys);
}

// The arguments of a command line, taken from bytes separated by NUL (the program's name
// first, as the kernel passes it).
inline std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"boxel"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  return arguments;
}

// A usage error is one printable line; accepted options are within their ranges, and parsing
// the same line again gives the same result.
inline std::string checkCommandLine(const std::vector<std::string>& arguments) {
  // --keys @FILE is read through no files at all: the fuzzer never waits on standard input or
  // a device (the script's text is fuzzed by the key-script target).
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  const auto parsed = parseCommandLine(argc, argv.data(), noFiles());
  if (const auto* error = std::get_if<UsageError>(&parsed)) return checkMessage(error->message);
  const Options& options = std::get<Options>(parsed);
  if (options.scale < 0 || options.scale > 10) return "scale out of range: " + std::to_string(options.scale);
  if (options.frameRate < 1 || options.frameRate > 100000)
    return "frame rate out of range: " + std::to_string(options.frameRate);
  if (options.timeOfDay) {
    const TimeOfDay& t = *options.timeOfDay;
    if (t.hours < 0 || t.hours > 23 || t.minutes < 0 || t.minutes > 59 || t.seconds < 0 || t.seconds > 59 ||
        t.hundredths < 0 || t.hundredths > 99) {
      return "time of day out of range";
    }
  }
  if (auto problem = checkMomentsInOrder(options.keys); !problem.empty()) return problem;

  const auto again = parseCommandLine(argc, argv.data(), noFiles());
  const Options* second = std::get_if<Options>(&again);
  if (second == nullptr || second->tail != options.tail || second->keys != options.keys ||
      second->wavPath != options.wavPath || second->screenshotPath != options.screenshotPath) {
    return "a second parse of the same line differs";
  }
  return {};
}

// The normalised tail: no leading blank, no lower-case letter, nothing from the first
// carriage return or NUL on, and otherwise the input byte for byte.
inline std::string checkCommandTail(std::string_view raw) {
  const std::string tail = commandTail(raw);
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  if (start + tail.size() > raw.size()) return "the tail is longer than its input";
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char in = raw[start + i];
    if (in == '\r' || in == '\0') return "the tail runs past a carriage return or NUL";
    const char want = (in >= 'a' && in <= 'z') ? static_cast<char>(in - 'a' + 'A') : in;
    if (tail[i] != want) return "byte " + std::to_string(i) + " of the tail is changed wrongly";
  }
  const std::size_t end = start + tail.size();
  if (end < raw.size() && raw[end] != '\r' && raw[end] != '\0') return "the tail stops early";
  return {};
}

}  // namespace boxel::fuzz
