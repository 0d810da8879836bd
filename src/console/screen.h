#pragma once
// The display's memory: 320 x 200 attributes, the 256 palette registers and which screen is
// showing. A plain record shared by the console (which draws into it) and the display (which
// shows it).

#include <array>
#include <cstddef>
#include <cstdint>

namespace boxel {

using Attribute = std::uint8_t;
// red + 256 x green + 65536 x blue, each a 6-bit level; the top byte is zero.
using ColourValue = std::uint32_t;

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kTextColumns = 40;
inline constexpr int kTextRows = 25;

// One palette register: three 6-bit levels, 0 to 63.
struct Rgb6 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend constexpr bool operator==(Rgb6, Rgb6) = default;
};

enum class ScreenMode : std::uint8_t {
  StartText,  // the text display the program was started from, before the graphics screen
  Graphics,   // 320 x 200, 256 colours
  Text40,     // the blank 40 x 25 text screen shown after the graphics screen
};

inline constexpr std::size_t kScreenPixels = std::size_t{kScreenWidth} * kScreenHeight;
// The screen's pixels, row by row from the top left.
using ScreenPixels = std::array<Attribute, kScreenPixels>;

struct Screen {
  ScreenPixels pixels{};
  std::array<Rgb6, 256> palette{};
  ScreenMode mode = ScreenMode::StartText;
  // Raised by every change of pixels, registers or mode, so that a display can skip a
  // refresh that would show nothing new.
  std::uint64_t generation = 0;

  Attribute& at(int x, int y) { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
  Attribute at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
};

// The standard VGA 256-colour palette loaded on entering the graphics screen.
const std::array<Rgb6, 256>& defaultVgaPalette();

}  // namespace boxel
