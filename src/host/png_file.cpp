#include "host/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "base/output_file_error.h"
#include "host/output_file.h"

namespace boxel {

namespace {

// What the libpng callbacks share with the encoder. libpng reports errors by longjmp, so
// everything on the way between setjmp and the callbacks is plain data: no destructors are
// skipped, and exceptions are thrown only once the encoder has returned. For the same reason
// the write callback calls write() itself rather than OutputFile::write, which throws.
struct PngSink {
  int fd = -1;
  int writeError = 0;    // errno of a failed write, 0 if none
  char message[160] = {};  // libpng's own message otherwise
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::strncpy(sink->message, message ? message : "unknown error", sizeof sink->message - 1);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  while (length > 0) {
    const ssize_t written = ::write(sink->fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      sink->writeError = errno;
      png_error(png, "write failed");
    }
    data += written;
    length -= static_cast<png_size_t>(written);
  }
}

void onPngFlush(png_structp) {}

// A 6-bit level 0..63 as an 8-bit level 0..255, rounded to nearest.
png_byte levelByte(std::uint8_t level) { return static_cast<png_byte>((level * 255 + 31) / 63); }

// Encodes the screen into sink.fd. Returns false, with the sink saying why, on failure.
bool encodePng(PngSink& sink, const Screen& screen) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    const Rgb6 reg = screen.palette[static_cast<std::size_t>(i)];
    palette[i] = {levelByte(reg.red), levelByte(reg.green), levelByte(reg.blue)};
  }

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
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) {
    png_write_row(png, &screen.pixels[static_cast<std::size_t>(y * kScreenWidth)]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void writeScreenshotPng(const std::string& path, const Screen& screen) {
  OutputFile file(path);
  PngSink sink;
  sink.fd = file.descriptor();
  if (!encodePng(sink, screen)) {
    if (sink.writeError != 0) file.fail(sink.writeError);
    throw OutputFileError(path, std::string("PNG encoding failed: ") + sink.message);
  }
  file.commit();
}

}  // namespace boxel
