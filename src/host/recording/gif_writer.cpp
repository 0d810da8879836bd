#include "host/recording/gif_writer.h"

#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/output_file_error.h"
#include "host/files/output_file.h"
#include "host/picture/palette_lookup.h"

namespace boxel {

namespace {

// The global colour table follows the 6-byte signature and the 7-byte screen descriptor.
constexpr off_t kGlobalColoursOffset = 13;
// How much is gathered before it is written out.
constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;
// A frame's graphic control extension: introducer, label, size 4, flags, then the delay.
constexpr std::size_t kDelayOffset = 4;

// The application extension that asks for endless looping: "NETSCAPE2.0", then sub-block 1
// with a 16-bit loop count of 0 (forever).
constexpr GifByteType kLoopApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
constexpr GifByteType kLoopForever[] = {1, 0, 0};

}  // namespace

GifWriter::GifWriter(std::string path, int width, int height)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      row_(static_cast<std::size_t>(width)),
      file_(std::make_unique<OutputFile>(path_)) {
  colours_ = GifMakeMapObject(256, nullptr);
  // The file's own temporary file is written from its start, and can be written again there.
  revisable_ = !file_->isStream() && file_->canRewrite();
  buffer_.reserve(kBufferBytes);
  int error = E_GIF_ERR_NOT_ENOUGH_MEM;
  if (colours_) gif_ = EGifOpen(this, writeBytes, &error);
  if (!gif_) {
    GifFreeMapObject(colours_);
    throw OutputFileError(path_, std::string("cannot start the GIF encoder: ") + GifErrorString(error));
  }
}

GifWriter::~GifWriter() {
  if (gif_) {
    int error = 0;
    EGifCloseFile(gif_, &error);  // frees the encoder; what it writes goes with the temporary file
  }
  GifFreeMapObject(colours_);
}

// giflib is C code, so nothing may be thrown through it: a failed write is noted here and
// reported to giflib as a short write, which fails the call that made it. After a failure the
// file is gone, and what giflib still writes (the trailer, as it closes) goes nowhere.
int GifWriter::writeBytes(GifFileType* gif, const unsigned char* data, int length) {
  auto* writer = static_cast<GifWriter*>(gif->UserData);
  if (!writer->failure_.empty()) return length;
  return writer->append(data, static_cast<std::size_t>(length)) ? length : 0;
}

bool GifWriter::append(const unsigned char* data, std::size_t length) {
  if (buffer_.size() + length > kBufferBytes && !flush()) return false;
  if (length >= kBufferBytes) {
    writeError_ = file_->tryWrite(data, length);
    return writeError_ == 0;
  }
  buffer_.insert(buffer_.end(), data, data + length);
  return true;
}

bool GifWriter::flush() {
  if (buffer_.empty()) return true;
  writeError_ = file_->tryWrite(buffer_.data(), buffer_.size());
  buffer_.clear();
  return writeError_ == 0;
}

// Called only while all was well so far (begin() and putFrame() do nothing after a failure).
void GifWriter::fail(const char* what) {
  failure_ = writeError_ != 0 ? std::string(std::strerror(writeError_))
                              : std::string(what) + ": " + GifErrorString(gif_->Error);
  // Thrown from here, never through giflib: the run ends at once, and finish() says no more.
  reported_ = true;
  // The unfinished file goes at once, and the room it took on the disk with it, so that the
  // other outputs written as the run ends find it.
  file_->abandon();
  throw OutputFileError(path_, failure_);
}

void GifWriter::loadColourMap(const PaletteRegisters& palette) {
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours_->Colors[i] = {intensityOfLevel(palette[i].red), intensityOfLevel(palette[i].green),
                           intensityOfLevel(palette[i].blue)};
  }
}

void GifWriter::begin(const PaletteRegisters& globalPalette) {
  if (!failure_.empty()) return;
  loadColourMap(globalPalette);
  EGifSetGifVersion(gif_, true);  // delays, transparency and looping need GIF89a
  if (EGifPutScreenDesc(gif_, width_, height_, 8, 0, colours_) == GIF_ERROR) return fail("screen");
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopApplication, kLoopApplication) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return fail("loop extension");
  }
}

void GifWriter::reviseGlobalColours(const PaletteRegisters& globalPalette) {
  if (!revisable_) return;
  revised_ = true;
  revisedPalette_ = globalPalette;
}

void GifWriter::writeRevisedColours() {
  GifByteType bytes[256 * 3];
  for (std::size_t i = 0; i < revisedPalette_.size(); ++i) {
    bytes[3 * i] = intensityOfLevel(revisedPalette_[i].red);
    bytes[3 * i + 1] = intensityOfLevel(revisedPalette_[i].green);
    bytes[3 * i + 2] = intensityOfLevel(revisedPalette_[i].blue);
  }
  std::size_t done = 0;
  while (done < sizeof bytes) {
    const ssize_t written = ::pwrite(file_->descriptor(), bytes + done, sizeof bytes - done,
                                     kGlobalColoursOffset + static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      failure_ = std::strerror(errno);
      return;
    }
    done += static_cast<std::size_t>(written);
  }
}

void GifWriter::putFrame(const GifFrame& frame) {
  if (!failure_.empty()) return;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(frame.delayCentis);
  control.TransparentColor = frame.transparent;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
    return fail("frame timing");

  if (frame.localPalette) loadColourMap(*frame.localPalette);
  // giflib 5.2 drops its copy of the previous frame's colour map without freeing it when a
  // frame comes without one; let it go here first (a later giflib then finds nothing to free).
  if (!frame.localPalette && gif_->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  const PixelRect& r = frame.rect;
  if (EGifPutImageDesc(gif_, r.x, r.y, r.width, r.height, false, frame.localPalette ? colours_ : nullptr) == GIF_ERROR)
    return fail("frame");
  for (int y = 0; y < r.height; ++y) {
    Attribute* row = row_.data();
    if (frame.makeRow != nullptr)
      frame.makeRow(frame.context, y, row);
    else
      row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride;
    if (EGifPutLine(gif_, row, r.width) == GIF_ERROR) return fail("frame pixels");
  }
}

void GifWriter::putPause(unsigned delayCentis) {
  if (!failure_.empty()) return;
  if (pauseBytes_.empty()) {
    // The first pause goes through the encoder, whole into the buffer, and is kept.
    if (buffer_.size() + 256 > kBufferBytes && !flush()) return fail("pause");
    const std::size_t start = buffer_.size();
    Attribute pixel = 0;
    putFrame({{0, 0, 1, 1}, &pixel, 1, nullptr, nullptr, nullptr, 0, delayCentis});
    pauseBytes_.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(start), buffer_.end());
    return;
  }
  pauseBytes_[kDelayOffset] = static_cast<unsigned char>(delayCentis & 0xFF);
  pauseBytes_[kDelayOffset + 1] = static_cast<unsigned char>(delayCentis >> 8);
  if (!append(pauseBytes_.data(), pauseBytes_.size())) fail("pause");
}

void GifWriter::finish() {
  if (finished_) return;
  finished_ = true;
  int error = 0;
  const bool closed = EGifCloseFile(gif_, &error) != GIF_ERROR;  // writes the trailer, frees the encoder
  gif_ = nullptr;
  if (!closed && failure_.empty()) failure_ = writeError_ != 0 ? std::strerror(writeError_) : GifErrorString(error);
  if (failure_.empty() && !flush()) failure_ = std::strerror(writeError_);
  if (failure_.empty() && revised_) writeRevisedColours();
  if (!failure_.empty()) {
    file_->abandon();
    if (reported_) return;
    throw OutputFileError(path_, failure_);
  }
  file_->commit();
}

}  // namespace boxel
