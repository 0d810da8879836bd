#pragma once
// PNG files read back for tests, and the colour a palette register shows as.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "console/screen.h"
#include "host/picture/palette_lookup.h"

namespace boxel::test {

namespace fs = std::filesystem;

// A palette register as the 0xRRGGBB colour every picture shows it in.
inline std::uint32_t rgbOf(Rgb6 reg) {
  return std::uint32_t{intensityOfLevel(reg.red)} << 16 | std::uint32_t{intensityOfLevel(reg.green)} << 8 |
         intensityOfLevel(reg.blue);
}

// A PNG file as libpng reads it: its header as the file has it, every colour type expanded to
// 8-bit RGB, and for an 8-bit indexed file its indices as well.
struct RgbPicture {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = -1;
  std::vector<std::uint8_t> rgb;       // width x height x 3
  std::vector<std::uint32_t> palette;  // an indexed file's colours, 0xRRGGBB
  std::vector<std::uint8_t> indices;   // an 8-bit indexed file's pixels, width x height; else empty
  std::uint32_t at(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
  std::uint8_t indexAt(int x, int y) const {
    return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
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
  picture.bitDepth = png_get_bit_depth(png, info);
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
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  // An 8-bit indexed file is read as it is and expanded here, so that its indices are kept too.
  const bool indexed = picture.colourType == PNG_COLOR_TYPE_PALETTE && picture.bitDepth == 8;
  if (!indexed) {
    if (picture.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (picture.colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    if (picture.bitDepth == 16) png_set_strip_16(png);
  }
  png_read_update_info(png, info);
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * (indexed ? 1 : 3);
  if (png_get_rowbytes(png, info) != rowBytes) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  std::vector<std::uint8_t>& target = indexed ? picture.indices : picture.rgb;
  target.resize(rowBytes * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) png_read_row(png, &target[static_cast<std::size_t>(y) * rowBytes], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  if (indexed) {
    picture.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t index = picture.indices[i];
      const std::uint32_t colour = index < picture.palette.size() ? picture.palette[index] : 0;
      picture.rgb[i * 3] = static_cast<std::uint8_t>(colour >> 16);
      picture.rgb[i * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
      picture.rgb[i * 3 + 2] = static_cast<std::uint8_t>(colour);
    }
  }
  return true;
}

}  // namespace detail

// False when the file is missing or not a PNG this reads.
inline bool readPng(const fs::path& path, RgbPicture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool ok = detail::readPngInto(file, picture);
  std::fclose(file);
  return ok;
}

}  // namespace boxel::test
