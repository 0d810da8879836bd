#include "base/printable.h"

namespace boxel {
namespace {

// The length of the well-formed UTF-8 sequence at text[at] (1 to 4), or 0 when the bytes
// there are not one: a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF or a sequence cut short.
std::size_t sequenceLength(std::string_view text, std::size_t at, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

void appendEscaped(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Appends the shown form of the character at text[at]; returns how many bytes it took.
std::size_t appendCharacter(std::string& out, std::string_view text, std::size_t at) {
  char32_t codePoint = 0;
  const std::size_t length = sequenceLength(text, at, codePoint);
  if (length == 0 || isControl(codePoint)) {
    // A control character in UTF-8 (C1) is shown byte by byte, as is a malformed byte.
    const std::size_t bytes = length == 0 ? 1 : length;
    for (std::size_t i = 0; i < bytes; ++i) appendEscaped(out, static_cast<unsigned char>(text[at + i]));
    return bytes;
  }
  out.append(text.substr(at, length));
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) at += appendCharacter(out, text, at);
  return out;
}

std::string quotedPrintable(std::string_view text, std::size_t maxCharacters) {
  std::string out = "'";
  std::size_t at = 0;
  for (std::size_t shown = 0; at < text.size() && shown < maxCharacters; ++shown) at += appendCharacter(out, text, at);
  out += "'";
  if (at < text.size()) out += "...";
  return out;
}

}  // namespace boxel
