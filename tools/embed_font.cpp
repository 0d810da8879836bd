// Build-time tool: reads an 8 x 8 console font in PSF form (version 1 or 2, gzip-compressed or
// plain) and writes a C++ source file holding the glyphs of the printable ASCII codes 32 to 126,
// so that the program carries its font and needs no font file at run time.
//
// Usage: boxel_embed_font FONT.psf[.gz] OUTPUT.cpp
//
// The glyph order of a console font is its own; when the font has a Unicode table, each ASCII
// code is looked up there. A font without one is taken to be in code page order, where the
// printable ASCII codes sit at their own indices.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;

struct Font {
  std::vector<std::uint8_t> glyphBytes;  // glyphCount glyphs of 8 bytes, one byte per pixel row
  std::size_t glyphCount = 0;
  // For each glyph, the single code points it stands for (sequences are left out).
  std::vector<std::vector<std::uint32_t>> codePoints;
};

std::vector<std::uint8_t> readWholeFile(const char* path) {
  gzFile file = gzopen(path, "rb");  // reads plain files unchanged
  if (file == nullptr) throw std::runtime_error(std::string("cannot open ") + path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  for (;;) {
    int got = gzread(file, buffer, sizeof buffer);
    if (got < 0) {
      gzclose(file);
      throw std::runtime_error(std::string("cannot read ") + path);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  gzclose(file);
  return bytes;
}

std::uint32_t readLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void require(bool condition, const char* message) {
  if (!condition) throw std::runtime_error(message);
}

// Version 1: 4-byte header, 256 or 512 glyphs of `height` bytes, then an optional table of
// 16-bit little-endian code points per glyph, each list ended by 0xFFFF; 0xFFFE starts the
// glyph's sequences, which are skipped.
Font parsePsf1(const std::vector<std::uint8_t>& bytes) {
  require(bytes.size() >= 4, "truncated PSF1 header");
  const std::uint8_t mode = bytes[2];
  const std::size_t height = bytes[3];
  require(height == 8, "the font's glyphs are not 8 pixels high");
  Font font;
  font.glyphCount = (mode & 0x01) ? 512 : 256;
  const std::size_t glyphsEnd = 4 + font.glyphCount * height;
  require(bytes.size() >= glyphsEnd, "truncated PSF1 glyphs");
  font.glyphBytes.assign(bytes.begin() + 4, bytes.begin() + static_cast<std::ptrdiff_t>(glyphsEnd));
  if ((mode & 0x06) == 0) return font;

  font.codePoints.resize(font.glyphCount);
  std::size_t at = glyphsEnd;
  for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequences = false;
    for (;;) {
      require(at + 2 <= bytes.size(), "truncated PSF1 Unicode table");
      const std::uint32_t value = bytes[at] | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE)
        inSequences = true;
      else if (!inSequences)
        font.codePoints[glyph].push_back(value);
    }
  }
  return font;
}

// Decodes one UTF-8 character at `at`, advancing it; nullopt for a malformed byte.
std::optional<std::uint32_t> decodeUtf8(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  const std::uint8_t lead = bytes[at++];
  int extra = 0;
  std::uint32_t value = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else
    return std::nullopt;
  for (int i = 0; i < extra; ++i) {
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (bytes[at++] & 0x3F);
  }
  return value;
}

// Version 2: a header that gives its own size, the glyph count, bytes per glyph, height and
// width; then an optional table of UTF-8 code points per glyph, each list ended by 0xFF, with
// 0xFE starting the glyph's sequences.
Font parsePsf2(const std::vector<std::uint8_t>& bytes) {
  require(bytes.size() >= 32, "truncated PSF2 header");
  const std::uint32_t headerSize = readLe32(bytes, 8);
  const std::uint32_t flags = readLe32(bytes, 12);
  const std::uint32_t count = readLe32(bytes, 16);
  const std::uint32_t bytesPerGlyph = readLe32(bytes, 20);
  const std::uint32_t height = readLe32(bytes, 24);
  const std::uint32_t width = readLe32(bytes, 28);
  require(height == 8 && width == 8 && bytesPerGlyph == 8, "the font's glyphs are not 8 x 8 pixels");
  require(count > 0 && count <= 65536, "implausible PSF2 glyph count");
  Font font;
  font.glyphCount = count;
  const std::size_t glyphsEnd = headerSize + static_cast<std::size_t>(count) * bytesPerGlyph;
  require(headerSize >= 32 && bytes.size() >= glyphsEnd, "truncated PSF2 glyphs");
  font.glyphBytes.assign(bytes.begin() + headerSize, bytes.begin() + static_cast<std::ptrdiff_t>(glyphsEnd));
  if ((flags & 0x01) == 0) return font;

  font.codePoints.resize(count);
  std::size_t at = glyphsEnd;
  for (std::size_t glyph = 0; glyph < count; ++glyph) {
    bool inSequences = false;
    for (;;) {
      require(at < bytes.size(), "truncated PSF2 Unicode table");
      if (bytes[at] == 0xFF) {
        ++at;
        break;
      }
      if (bytes[at] == 0xFE) {
        ++at;
        inSequences = true;
        continue;
      }
      const std::optional<std::uint32_t> value = decodeUtf8(bytes, at);
      require(value.has_value(), "malformed UTF-8 in PSF2 Unicode table");
      if (!inSequences) font.codePoints[glyph].push_back(*value);
    }
  }
  return font;
}

Font parseFont(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parsePsf1(bytes);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86)
    return parsePsf2(bytes);
  throw std::runtime_error("not a PSF font");
}

// The glyph index that shows `code`: from the Unicode table when there is one (the first glyph
// listing it), otherwise the code itself.
std::size_t glyphIndexFor(const Font& font, std::uint32_t code) {
  if (font.codePoints.empty()) {
    require(code < font.glyphCount, "font has too few glyphs for ASCII");
    return code;
  }
  for (std::size_t glyph = 0; glyph < font.codePoints.size(); ++glyph)
    for (std::uint32_t point : font.codePoints[glyph])
      if (point == code) return glyph;
  throw std::runtime_error("font has no glyph for ASCII code " + std::to_string(code));
}

std::string hexByte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string generateSource(const Font& font, const char* fontPath) {
  std::string out;
  out += "// Generated at build time from ";
  out += fontPath;
  out += "; do not edit.\n";
  out += "#include \"console/font.h\"\n\nnamespace boxel {\n\n";
  out += "// One glyph per character code; only the printable ASCII codes carry pixels.\n";
  out += "const std::array<Glyph, 256> kFontGlyphs = {{\n";
  for (int code = 0; code < 256; ++code) {
    out += "    {{";
    const bool printable = code > kFirstCode && code <= kLastCode;  // the blank stays blank
    const std::size_t index = printable ? glyphIndexFor(font, static_cast<std::uint32_t>(code)) : 0;
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t bits = printable ? font.glyphBytes[index * 8 + static_cast<std::size_t>(row)] : 0;
      out += hexByte(bits);
      if (row < 7) out += ", ";
    }
    out += "}},  // " + std::to_string(code) + "\n";
  }
  out += "}};\n\n}  // namespace boxel\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.psf[.gz] OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  try {
    const Font font = parseFont(readWholeFile(argv[1]));
    const std::string source = generateSource(font, argv[1]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], error.what());
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
