#pragma once
// The screenshot file: the graphics screen as an indexed-colour PNG.

#include <string>

#include "console/screen.h"

namespace boxel {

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

}  // namespace boxel
