#pragma once
// The screenshot file: the graphics screen as an indexed-colour PNG, or enlarged to a colour
// picture of any size (a wallpaper).

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace boxel {

class OutputFile;

// Writes the screen into `file` (opened beforehand, so that one that cannot be written fails
// early) as an 8-bit palette PNG of 320 x 200: each pixel's value is its attribute and the
// palette holds the 256 registers in order, each 6-bit level L as the byte (L x 255 + 31) / 63.
// The file is committed: a regular file is replaced whole or not at all (OutputFile). Throws
// OutputFileError naming the path and the reason on any failure.
void writeScreenshotPng(OutputFile& file, const Screen& screen);

// The bytes writeScreenshotPng writes, made in memory (for hosts without files, such as a web
// page). Throws std::runtime_error when the encoder fails.
std::vector<std::uint8_t> screenshotPngBytes(const Screen& screen);

// Writes the screen as a width x height RGB PNG (colour type 2): the picture is shown as a
// VGA monitor shows it, 4:3, in the largest such rectangle that fits, centred, with bars of
// the background colour (register 0's) around it, each output pixel the screen pixel under its
// centre (nearest_scaling.h). Written like writeScreenshotPng.
void writeWallpaperPng(OutputFile& file, const Screen& screen, int width, int height);

}  // namespace boxel
