#include "host/web/page_parameters.h"

#include <array>
#include <cctype>
#include <optional>
#include <span>

namespace boxel {
namespace {

enum class Kind { Switch, Option, Tail };

struct PageParameter {
  std::string_view name;
  Kind kind;
};

// The page's parameters: the command line's options marked for the page, named without their
// dashes, and the command tail.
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
    made.list.at(made.count++) = {"tail", Kind::Tail};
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
      const bool whole = end == message.size() || !(std::isalnum(static_cast<unsigned char>(message[end])) || message[end] == '-');
      if (whole) message.erase(at, 2);
      else at = end;
    }
  }
  return message;
}

}  // namespace

std::variant<std::vector<std::string>, UsageError> pageCommandLine(std::string_view query) {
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
      std::string message = "unknown parameter '";
      for (char c : name.substr(0, 40)) message += (c >= 0x20 && c < 0x7F) ? c : '?';
      message += "' (the page takes ";
      for (const PageParameter& p : parameterList()) {
        if (&p != parameterList().data()) message += ", ";
        message += p.name;
      }
      message += ')';
      return UsageError{message};
    }
    switch (parameter->kind) {
      case Kind::Switch:
        if (value && !value->empty()) return UsageError{std::string(parameter->name) + " takes no value"};
        arguments.push_back("--" + std::string(parameter->name));
        break;
      case Kind::Option:
        // A page has no files and no standard input to read a script from.
        if (name == "keys" && value && value->starts_with('@'))
          return UsageError{"keys: the page takes the script itself, not @FILE"};
        // "--name=value" keeps a value that begins with dashes a value; a missing value is
        // an empty one, which the parser judges as the command line's would be.
        arguments.push_back("--" + std::string(parameter->name) + "=" + value.value_or(""));
        break;
      case Kind::Tail:
        tails.push_back(value.value_or(""));
        break;
    }
  }
  if (!tails.empty()) {
    arguments.push_back("--");
    arguments.insert(arguments.end(), tails.begin(), tails.end());
  }
  return arguments;
}

std::variant<Options, UsageError> pageOptions(std::string_view query) {
  auto line = pageCommandLine(query);
  if (auto* error = std::get_if<UsageError>(&line)) return *error;
  const auto& arguments = std::get<std::vector<std::string>>(line);
  std::vector<const char*> argv{"boxel"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  auto parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (auto* error = std::get_if<UsageError>(&parsed)) return UsageError{withoutDashes(error->message)};
  return parsed;
}

}  // namespace boxel
