#include "host/recording/gif_recording.h"

#include <algorithm>

#include "base/signals.h"
#include "console/damage.h"

namespace boxel {

namespace {

// Splits off the next delay a single frame can hold, never leaving a rest too short to show.
unsigned takeDelayPiece(std::uint64_t& rest) {
  std::uint64_t piece = std::min<std::uint64_t>(rest, GifWriter::kMaxDelayCentis);
  const std::uint64_t left = rest - piece;
  if (left != 0 && left < GifRecording::kShortestDelayCentis) piece -= GifRecording::kShortestDelayCentis;
  rest -= piece;
  return static_cast<unsigned>(piece);
}

}  // namespace

// What makes the rows of an enlarged frame: the screen rectangle's pixels as putChanges left
// them (changed pixels, or the transparent attribute), looked up through the mapping.
struct ScaledRows {
  const ScaledPicture* scaled;
  PixelRect output;         // the output rectangle of the frame
  PixelRect screen;         // the screen rectangle whose pixels are given
  const Attribute* pixels;  // screen.width per row
};

void makeScaledRow(const void* context, int y, Attribute* out) {
  const auto& s = *static_cast<const ScaledRows*>(context);
  const int sourceY = s.scaled->sourceRow[static_cast<std::size_t>(s.output.y + y)];
  for (int x = 0; x < s.output.width; ++x) {
    const int sourceX = s.scaled->sourceColumn[static_cast<std::size_t>(s.output.x + x)];
    // The bars show the background colour, attribute 0's.
    out[x] = sourceX < 0 || sourceY < 0
                 ? Attribute{0}
                 : s.pixels[static_cast<std::size_t>((sourceY - s.screen.y) * s.screen.width + (sourceX - s.screen.x))];
  }
}

GifRecording::GifRecording(std::string path, int width, int height)
    : scaled_(width > 0 && height > 0 ? std::optional<ScaledPicture>(scaledPicture(width, height)) : std::nullopt),
      writer_(std::move(path), scaled_ ? width : kScreenWidth, scaled_ ? height : kScreenHeight) {}

void GifRecording::putRect(const PixelRect& rect, Attribute* pixels, const PaletteRegisters* colours, int transparent,
                           unsigned delay) {
  if (!scaled_) return writer_.putFrame({rect, pixels, rect.width, nullptr, nullptr, colours, transparent, delay});
  // The whole screen takes the whole output, bars included; a part, the output pixels it shows.
  const bool whole = rect == kWholeScreen;
  const PixelRect output = whole ? PixelRect{0, 0, scaled_->width, scaled_->height} : outputRectOf(*scaled_, rect);
  const ScaledRows rows{&*scaled_, output, rect, pixels};
  writer_.putFrame({output, nullptr, 0, makeScaledRow, &rows, colours, transparent, delay});
}

std::uint64_t GifRecording::centisAt(Clocks moment) const {
  return ((moment - firstMoment_) * 200 + kClocksPerSecond) / (2 * kClocksPerSecond);
}

void GifRecording::capture(const Screen& screen, Clocks moment) {
  if (finished_ || stopped_ || screen.mode != ScreenMode::Graphics) return;
  Picture& held = pending();
  if (!anyPending_) {
    firstMoment_ = moment;
    anyPending_ = true;
  } else {
    if (held.palette == screen.palette && held.pixels == screen.pixels) return;
    // Too short to show on its own: the new picture takes the held one's place.
    const std::uint64_t delay = centisAt(moment) - centisWritten_;
    if (delay >= kShortestDelayCentis) writePending(delay);
  }
  Picture& next = pending();
  next.pixels = screen.pixels;
  next.palette = screen.palette;
}

void GifRecording::finish(const Screen& screen, Clocks moment) {
  if (finished_) return;
  capture(screen, moment);
  finished_ = true;
  if (!anyPending_) return;  // the writer removes its empty temporary file
  // A recording stopped in a pause ends on the picture that followed it.
  writePending(stopped_ ? kEndHoldCentis : centisAt(moment) - centisWritten_ + kEndHoldCentis);
  writer_.finish();
}

void GifRecording::writePending(std::uint64_t delay) {
  std::uint64_t rest = delay;
  putChanges(takeDelayPiece(rest));
  shownIndex_ = 1 - shownIndex_;
  anyShown_ = true;
  // A long pause takes a frame for every 655.35 s of it; a stop signal ends it, and the
  // recording, where it finds it.
  while (rest > 0) {
    if (stopSignal() != 0) {
      stopped_ = true;
      break;
    }
    putPause(takeDelayPiece(rest));
  }
  centisWritten_ += delay - rest;
}

const PaletteRegisters* GifRecording::coloursFor(const PaletteRegisters& palette) const {
  return globalChosen_ && palette == globalPalette_ ? nullptr : &palette;
}

void GifRecording::putChanges(unsigned delay) {
  Picture& now = pending();
  const Picture& before = shown();
  if (!anyShown_) {
    writer_.begin(now.palette);
    globalChosen_ = !writer_.canReviseGlobalColours();
    globalPalette_ = now.palette;
  } else if (!globalChosen_ && now.palette == before.palette) {
    globalChosen_ = true;
    globalPalette_ = now.palette;
    writer_.reviseGlobalColours(globalPalette_);
  }
  if (!anyShown_ || now.palette != before.palette) {
    putRect(kWholeScreen, now.pixels.data(), coloursFor(now.palette), -1, delay);
    return;
  }
  const PixelRect rect = changedRect(before.pixels, now.pixels);
  if (rect.width == 0) return putPause(delay);

  // Changed pixels keep their attribute; unchanged ones get an attribute that no changed pixel
  // uses, marked transparent, so the frame below shows through them.
  std::array<bool, 256> used{};
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * kScreenWidth + x);
      if (now.pixels[at] != before.pixels[at]) used[now.pixels[at]] = true;
    }
  }
  const auto unused = std::find(used.begin(), used.end(), false);
  const int transparent = unused == used.end() ? -1 : static_cast<int>(unused - used.begin());

  Attribute* out = scratch_.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * kScreenWidth + x);
      const bool keep = transparent >= 0 && now.pixels[at] == before.pixels[at];
      *out++ = keep ? static_cast<Attribute>(transparent) : now.pixels[at];
    }
  }
  putRect(rect, scratch_.data(), coloursFor(now.palette), transparent, delay);
}

void GifRecording::putPause(unsigned delay) { writer_.putPause(delay); }

}  // namespace boxel
