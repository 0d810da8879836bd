#pragma once
// The screenshot file: the graphics screen as an indexed-colour PNG, or enlarged to a colour
// picture of any size (a wallpaper).

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace boxel {

class OutputFile;

// Writes the screen to `path` as an 8-bit palette PNG of 320 x 200: each pixel's value is its
// attribute and the palette holds the 256 registers in order, each 6-bit level L as the byte
// (L x 255 + 31) / 63.
//
// A regular file (new or existing) is replaced whole or not at all: the image goes to a
// temporary file in the same directory, which is renamed over the target only when complete,
// keeping the mode of a file it replaces. A target that exists but is not a regular file
// (a pipe, /dev/stdout) is written to directly. Throws OutputFileError naming the path and the
// reason on any failure, leaving no temporary file behind.
void writeScreenshotPng(const std::string& path, const Screen& screen);

// The bytes writeScreenshotPng writes, made in memory (for hosts without files, such as a web
// page). Throws std::runtime_error when the encoder fails.
std::vector<std::uint8_t> screenshotPngBytes(const Screen& screen);

// Writes the screen as a width x height RGB PNG (colour type 2): the picture is shown as a
// VGA monitor shows it, 4:3, in the largest such rectangle that fits, centred, with bars of
// the background colour (register 0's) around it. Each output pixel takes the colour of the
// screen pixel under its centre, so pixel edges stay hard. Written like writeScreenshotPng.
void writeWallpaperPng(const std::string& path, const Screen& screen, int width, int height);

// The same into a file opened beforehand (so that one that cannot be written fails early);
// the file is committed.
void writeScreenshotPng(OutputFile& file, const Screen& screen);
void writeWallpaperPng(OutputFile& file, const Screen& screen, int width, int height);

}  // namespace boxel
