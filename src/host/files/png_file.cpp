#include "host/files/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/output_file_error.h"
#include "host/files/output_file.h"
#include "host/picture/nearest_scaling.h"
#include "host/picture/palette_lookup.h"

namespace boxel {

namespace {

// What the libpng callbacks share with the encoder. libpng reports errors by longjmp, so
// everything on the way between setjmp and the callbacks is plain data: no destructors are
// skipped, and exceptions are thrown only once the encoder has returned. For the same reason
// the write callback calls OutputFile::tryWrite, which does not throw.
struct PngSink {
  OutputFile* file = nullptr;
  std::vector<std::uint8_t>* memory = nullptr;  // when set, the bytes go here instead of the file
  int writeError = 0;                           // errno of a failed write, 0 if none
  char message[160] = {};                       // libpng's own message otherwise
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::strncpy(sink->message, message ? message : "unknown error", sizeof sink->message - 1);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->memory != nullptr) {
    // An exception must not cross libpng: a failure to grow is reported as its error.
    bool grown = true;
    try {
      sink->memory->insert(sink->memory->end(), data, data + length);
    } catch (const std::bad_alloc&) {
      grown = false;
    }
    if (!grown) png_error(png, "out of memory");
    return;
  }
  sink->writeError = sink->file->tryWrite(data, length);
  if (sink->writeError != 0) png_error(png, "write failed");
}

void onPngFlush(png_structp) {}

png_color colourOf(const Rgb6& reg) {
  return {intensityOfLevel(reg.red), intensityOfLevel(reg.green), intensityOfLevel(reg.blue)};
}

// What to encode: the header, the palette of an indexed image, and where the rows come from.
// Rows are made one at a time into `row` by makeRow, so a large picture needs one row of memory.
struct PngPicture {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_PALETTE;
  const png_color* palette = nullptr;  // 256 entries, for PNG_COLOR_TYPE_PALETTE
  png_bytep row = nullptr;
  void (*makeRow)(const void* context, int y, png_bytep row) = nullptr;
  const void* context = nullptr;
};

// Encodes the picture into the sink's file or memory. Returns false, with the sink saying why, on failure.
bool encodePng(PngSink& sink, const PngPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
  if (!png) {
    std::strncpy(sink.message, "cannot set up the PNG encoder", sizeof sink.message - 1);
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::strncpy(sink.message, "cannot set up the PNG encoder", sizeof sink.message - 1);
    return false;
  }
  // png and info are not changed between here and any longjmp, so they are valid after it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, onPngWrite, onPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               picture.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.palette) png_set_PLTE(png, info, picture.palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    picture.makeRow(picture.context, y, picture.row);
    png_write_row(png, picture.row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void writePng(OutputFile& file, const PngPicture& picture) {
  PngSink sink;
  sink.file = &file;
  if (!encodePng(sink, picture)) {
    if (sink.writeError != 0) file.fail(sink.writeError);
    throw OutputFileError(file.path(), std::string("PNG encoding failed: ") + sink.message);
  }
  file.commit();
}

// The wallpaper: where each output column and row takes its screen pixel (-1: a bar), and the
// colours of the attributes.
struct WallpaperRows {
  const Screen* screen = nullptr;
  std::vector<int> sourceColumn;
  std::vector<int> sourceRow;
  png_color colours[256] = {};
};

void makeWallpaperRow(const void* context, int y, png_bytep row) {
  const auto& w = *static_cast<const WallpaperRows*>(context);
  const int sourceY = w.sourceRow[static_cast<std::size_t>(y)];
  for (std::size_t x = 0; x < w.sourceColumn.size(); ++x) {
    const int sourceX = w.sourceColumn[x];
    const bool bar = sourceX < 0 || sourceY < 0;
    const png_color& colour = w.colours[bar ? 0 : w.screen->at(sourceX, sourceY)];
    row[3 * x] = colour.red;
    row[3 * x + 1] = colour.green;
    row[3 * x + 2] = colour.blue;
  }
}

// The indexed screenshot: the attributes as pixel values, the registers as the palette.
struct ScreenshotPicture {
  explicit ScreenshotPicture(const Screen& screen) {
    for (std::size_t i = 0; i < 256; ++i) palette[i] = colourOf(screen.palette[i]);
    picture.width = kScreenWidth;
    picture.height = kScreenHeight;
    picture.palette = palette;
    picture.context = &screen;
    picture.makeRow = [](const void* context, int y, png_bytep row) {
      const auto& source = *static_cast<const Screen*>(context);
      std::memcpy(row, &source.pixels[static_cast<std::size_t>(y * kScreenWidth)], kScreenWidth);
    };
    picture.row = row;
  }
  ScreenshotPicture(const ScreenshotPicture&) = delete;
  ScreenshotPicture& operator=(const ScreenshotPicture&) = delete;

  png_color palette[256];
  png_byte row[kScreenWidth];
  PngPicture picture;
};

}  // namespace

void writeScreenshotPng(OutputFile& file, const Screen& screen) {
  ScreenshotPicture picture(screen);
  writePng(file, picture.picture);
}

std::vector<std::uint8_t> screenshotPngBytes(const Screen& screen) {
  ScreenshotPicture picture(screen);
  std::vector<std::uint8_t> bytes;
  PngSink sink;
  sink.memory = &bytes;
  if (!encodePng(sink, picture.picture)) throw std::runtime_error(std::string("PNG encoding failed: ") + sink.message);
  return bytes;
}

void writeWallpaperPng(OutputFile& file, const Screen& screen, int width, int height) {
  ScaledPicture scaled = scaledPicture(width, height);
  WallpaperRows rows;
  rows.screen = &screen;
  rows.sourceColumn = std::move(scaled.sourceColumn);
  rows.sourceRow = std::move(scaled.sourceRow);
  for (std::size_t i = 0; i < 256; ++i) rows.colours[i] = colourOf(screen.palette[i]);

  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourType = PNG_COLOR_TYPE_RGB;
  picture.row = row.data();
  picture.makeRow = makeWallpaperRow;
  picture.context = &rows;
  writePng(file, picture);
}

}  // namespace boxel
