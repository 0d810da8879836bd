#include "host/web/page_parameters.h"

#include <array>
#include <cctype>
#include <optional>
#include <span>

#include "app/usage_text.h"
#include "base/key_script_text.h"
#include "base/near_miss.h"
#include "base/printable.h"

namespace boxel {
namespace {

// Switch and Option are the command line's, described by its --help; Tail and Packed are the
// page's own, described here.
enum class Kind { Switch, Option, Tail, Packed };

struct PageParameter {
  std::string_view name;
  Kind kind;
  std::string_view form = {};         // the page's own: the value's form
  std::string_view description = {};  // the page's own: what it does
};

// The page's parameters: the command line's options marked for the page, named without their
// dashes, the command tail, and the keys packed by Share.
constexpr std::size_t kMostParameters = 32;
struct PageParameters {
  std::array<PageParameter, kMostParameters> list{};
  std::size_t count = 0;
};

const PageParameters& pageParameters() {
  static const PageParameters parameters = [] {
    PageParameters made;
    for (const OptionInfo& option : commandLineOptions()) {
      if (!option.onPage) continue;
      made.list.at(made.count++) = {option.name.substr(2), option.takesValue ? Kind::Option : Kind::Switch};
    }
    made.list.at(made.count++) = {"tail", Kind::Tail, "TEXT",
                                  "the command tail: /P (either case) shows the palette as 256 stripes as soon as "
                                  "it is computed, before the title's last line; the stripes take a key of their "
                                  "own, and a second key then starts the drawing"};
    // Unpacked by the page before the program reads its address: one that reaches the program
    // could not be unpacked.
    made.list.at(made.count++) = {
        "packed-keys", Kind::Packed, "DATA",
        "the keys as Share packs a long script: deflated, then base64url-encoded; the page reads it as keys"};
    return made;
  }();
  return parameters;
}

std::span<const PageParameter> parameterList() { return {pageParameters().list.data(), pageParameters().count}; }

const PageParameter* findParameter(std::string_view name) {
  for (const PageParameter& parameter : parameterList()) {
    if (name == parameter.name) return &parameter;
  }
  return nullptr;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: '+' is a blank, %XX a byte; a '%' not followed by two hex digits stays as it is.
std::string decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The parser's messages name options with their dashes; the page's parameters have none.
std::string withoutDashes(std::string message) {
  for (const PageParameter& parameter : parameterList()) {
    const std::string option = "--" + std::string(parameter.name);
    for (std::size_t at = message.find(option); at != std::string::npos; at = message.find(option, at)) {
      const std::size_t end = at + option.size();
      // Only whole names: --frames is not the start of --frame-rate.
      const bool whole =
          end == message.size() || !(std::isalnum(static_cast<unsigned char>(message[end])) || message[end] == '-');
      if (whole)
        message.erase(at, 2);
      else
        at = end;
    }
  }
  return message;
}

// A script longer than a key file may be on the desktop is refused, as there.
std::optional<UsageError> tooLongScript(std::string_view name, std::size_t size) {
  if (size <= kMostKeyScriptFileBytes) return std::nullopt;
  return UsageError{std::string(name) + ": the script is longer than the " +
                    std::to_string(kMostKeyScriptFileBytes >> 20) + " MiB a key script may hold"};
}

}  // namespace

std::variant<std::vector<std::string>, UsageError> pageCommandLine(std::string_view query,
                                                                   const UnpackedKeys* unpacked) {
  if (query.starts_with('?')) query.remove_prefix(1);
  std::vector<std::string> arguments;
  std::vector<std::string> tails;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    const std::string name = decoded(piece.substr(0, equals));
    const std::optional<std::string> value =
        equals == std::string_view::npos ? std::nullopt : std::optional<std::string>(decoded(piece.substr(equals + 1)));
    const PageParameter* parameter = findParameter(name);
    if (parameter == nullptr) {
      std::vector<std::string_view> names;
      for (const PageParameter& p : parameterList()) names.push_back(p.name);
      const std::string likely = alternatives(nearMisses(name, names));
      std::string message = "unknown parameter " + quotedPrintable(name, 40) + " (";
      if (!likely.empty()) message += "did you mean " + likely + "? ";
      message += "the page takes ";
      for (const PageParameter& p : parameterList()) {
        if (&p != parameterList().data()) message += ", ";
        message += p.name;
      }
      message += ')';
      return UsageError{message};
    }
    // A NUL would end the value early where the command line's words are read: refused, as
    // the command line itself can hold none.
    if (value && value->find('\0') != std::string::npos)
      return UsageError{std::string(parameter->name) + ": the value holds a NUL character (%00)"};
    switch (parameter->kind) {
      case Kind::Switch:
        if (value && !value->empty()) return UsageError{std::string(parameter->name) + " takes no value"};
        arguments.push_back("--" + std::string(parameter->name));
        break;
      case Kind::Option:
        // A page has no files and no standard input to read a script from.
        if (name == "keys" && value && value->starts_with('@'))
          return UsageError{"keys: the page takes the script itself, not @FILE"};
        if (name == "keys" && value) {
          if (auto error = tooLongScript(name, value->size())) return *error;
        }
        // "--name=value" keeps a value that begins with dashes a value; a missing value is
        // an empty one, which the parser judges as the command line's would be.
        arguments.push_back("--" + std::string(parameter->name) + "=" + value.value_or(""));
        break;
      case Kind::Tail: tails.push_back(value.value_or("")); break;
      case Kind::Packed:
        if (unpacked != nullptr && unpacked->overLimit) {
          return UsageError{std::string(parameter->name) + ": the script unpacks to more than the " +
                            std::to_string(kMostKeyScriptFileBytes >> 20) +
                            " MiB a key script may hold (the page stopped unpacking there)"};
        }
        if (unpacked == nullptr)
          return UsageError{std::string(parameter->name) + ": " + quotedPrintable(value.value_or("")) +
                            " is not a key script packed by the page (deflated, base64url)"};
        if (auto error = tooLongScript(parameter->name, unpacked->script.size())) return *error;
        if (unpacked->script.find('\0') != std::string::npos)
          return UsageError{std::string(parameter->name) + ": the script holds a NUL character"};
        arguments.push_back("--keys=" + unpacked->script);
        break;
    }
  }
  if (!tails.empty()) {
    arguments.push_back("--");
    arguments.insert(arguments.end(), tails.begin(), tails.end());
  }
  return arguments;
}

std::variant<Options, UsageError> pageOptions(std::string_view query, const UnpackedKeys* unpacked) {
  auto line = pageCommandLine(query, unpacked);
  if (auto* error = std::get_if<UsageError>(&line)) return *error;
  const auto& arguments = std::get<std::vector<std::string>>(line);
  std::vector<const char*> argv{"boxel"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // A page names no files: its screenshot is offered for download once the run has ended.
  auto parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data(), noFiles());
  if (auto* error = std::get_if<UsageError>(&parsed)) return UsageError{withoutDashes(error->message)};
  return parsed;
}

std::string percentEncoded(std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-._~:,/").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

namespace {

// The option's entry in the --help text: its value's form (the word after the name, if any)
// and its description, the continuation lines joined with single blanks. Empty when absent.
struct HelpEntry {
  std::string form;
  std::string description;
};

HelpEntry helpEntry(std::string_view name) {
  constexpr std::size_t kDescriptionColumn = 28;
  const std::string_view text = usageText();
  const std::string head = std::string("  --") + std::string(name);
  HelpEntry entry;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (entry.description.empty()) {
      if (!line.starts_with(head) || line.size() <= kDescriptionColumn) continue;
      const char after = line[head.size()];
      if (after != ' ' && after != ',') continue;
      const std::string_view form = line.substr(head.size(), kDescriptionColumn - head.size());
      const std::size_t first = form.find_first_not_of(' ');
      if (after == ' ' && first != std::string_view::npos)
        entry.form = std::string(form.substr(first, form.find(' ', first) - first));
      entry.description = std::string(line.substr(kDescriptionColumn));
    } else if (line.size() > kDescriptionColumn &&
               line.substr(0, kDescriptionColumn).find_first_not_of(' ') == std::string_view::npos) {
      entry.description += ' ';
      entry.description += line.substr(kDescriptionColumn);
    } else {
      break;
    }
  }
  return entry;
}

// Where --help speaks of the desktop (a sound device, a window, a terminal), the page says what
// the parameter does on the page.
struct PageWords {
  std::string_view name;
  std::string_view description;
};
constexpr PageWords kPageWords[] = {
    {"mute", "play no sound; the tones keep their timing, silently"},
    {"headless",
     "run without real time, as fast as the browser allows, and show the last screen; the clock is "
     "virtual, so a run is exactly reproducible"},
};

}  // namespace

std::string pageParameterHelp() {
  std::string help;
  for (const PageParameter& parameter : parameterList()) {
    HelpEntry entry{std::string(parameter.form), std::string(parameter.description)};
    if (parameter.kind == Kind::Switch || parameter.kind == Kind::Option) entry = helpEntry(parameter.name);
    for (const PageWords& words : kPageWords) {
      if (words.name == parameter.name) entry.description = words.description;
    }
    help += std::string(parameter.name);
    if (!entry.form.empty()) help += "=" + entry.form;
    help += "  " + entry.description + "\n";
  }
  return help;
}

}  // namespace boxel
