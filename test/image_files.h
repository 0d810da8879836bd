#pragma once
// Shared by the tests of recordings and screenshots: PNG files read back as plain RGB, and the
// colour a palette register shows as.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "console/screen.h"
#include "host/picture/palette_lookup.h"

namespace boxel::testing {

namespace fs = std::filesystem;

// A palette register as the 0xRRGGBB colour every picture shows it in.
inline std::uint32_t rgbOf(Rgb6 reg) {
  return std::uint32_t{intensityOfLevel(reg.red)} << 16 | std::uint32_t{intensityOfLevel(reg.green)} << 8 |
         intensityOfLevel(reg.blue);
}

// A PNG file as libpng reads it, every colour type expanded to 8-bit RGB.
struct RgbPicture {
  int width = 0;
  int height = 0;
  int colourType = -1;                 // as the file has it
  std::vector<std::uint8_t> rgb;       // width x height x 3
  std::vector<std::uint32_t> palette;  // an indexed file's colours, 0xRRGGBB
  std::uint32_t at(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
};

namespace detail {
// Plain data only between setjmp and libpng's longjmp; the picture belongs to the caller.
inline bool readPngInto(std::FILE* file, RgbPicture& picture) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.colourType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != 0) {
    picture.palette.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      picture.palette[static_cast<std::size_t>(i)] =
          static_cast<std::uint32_t>(colours[i].red << 16 | colours[i].green << 8 | colours[i].blue);
    }
  }
  if (picture.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (picture.colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(picture.width) * 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
  for (int y = 0; y < picture.height; ++y) {
    png_read_row(png, &picture.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) * 3], nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace detail

// False when the file is missing or not a PNG.
inline bool readPng(const fs::path& path, RgbPicture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool ok = detail::readPngInto(file, picture);
  std::fclose(file);
  return ok;
}

}  // namespace boxel::testing
