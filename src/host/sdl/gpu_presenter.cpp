#include "host/sdl/gpu_presenter.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace boxel {
namespace {

constexpr int kMaxPrescale = 16;

// A graphics processor shows up as a device node; without one every OpenGL renderer would
// draw on the processor, and trying one costs a quarter of a second and much memory.
bool graphicsDeviceExists() { return access("/dev/dri", F_OK) == 0 || access("/dev/nvidiactl", F_OK) == 0; }

// True when an OpenGL renderer draws on the processor (as on a virtual X server): such a
// renderer spreads over several cores and costs far more than drawing on the processor directly.
bool drawsOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_ACCELERATED) == 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  return std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
         std::strstr(name, "swrast") != nullptr || std::strstr(name, "Software") != nullptr;
}

}  // namespace

std::unique_ptr<GpuPresenter> GpuPresenter::create(SDL_Window* window) {
  // For tests only: "gpu" takes this path even where the renderer draws on the processor (a
  // virtual X server's OpenGL), "cpu" never takes it, so both can be held against each other.
  const char* forced = SDL_getenv("BOXEL_TEST_RENDERER");
  const bool forceGpu = forced != nullptr && std::strcmp(forced, "gpu") == 0;
  if (forced != nullptr && std::strcmp(forced, "cpu") == 0) return nullptr;
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (!forceGpu && (asked == nullptr || *asked == '\0') && !graphicsDeviceExists()) return nullptr;
  RendererHandle renderer(SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
  if (renderer == nullptr) return nullptr;
  if (!forceGpu && drawsOnProcessor(renderer.get())) return nullptr;
  std::unique_ptr<GpuPresenter> presenter(new GpuPresenter(std::move(renderer)));
  if (!presenter->createSource()) return nullptr;
  presenter->fit();
  return presenter;
}

GpuPresenter::GpuPresenter(RendererHandle renderer) : renderer_(std::move(renderer)) {
  SDL_RendererInfo info;
  maxFactor_ = kMaxPrescale;
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
    maxFactor_ = std::clamp(std::min(info.max_texture_width / kScreenWidth, info.max_texture_height / kScreenHeight), 1,
                            kMaxPrescale);
}

GpuPresenter::~GpuPresenter() = default;

bool GpuPresenter::createSource() {
  source_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                  kScreenHeight));
  if (source_ == nullptr) return false;
  SDL_SetTextureBlendMode(source_.get(), SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
  return true;
}

void GpuPresenter::destroyTextures() {
  prescaled_.reset();
  source_.reset();
  factor_ = 0;
  holdsPicture_ = false;
}

void GpuPresenter::reset() {
  destroyTextures();
  createSource();
  fit();
}

// Runs only when the drawing area changes size: a new rectangle, and a new enlarged texture
// when the factor changes.
void GpuPresenter::fit() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  picture_ = pictureRect(width, height);
  const int factor = prescaleFactor(picture_, maxFactor_);
  if (factor == factor_ && prescaled_ != nullptr) return;
  prescaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     kScreenWidth * factor, kScreenHeight * factor));
  // Without a render target the source is scaled straight to the rectangle, by nearest pixel.
  if (prescaled_ != nullptr) {
    SDL_SetTextureBlendMode(prescaled_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
  }
  factor_ = factor;
  holdsPicture_ = false;  // a new enlarged texture starts empty
}

void GpuPresenter::upload(const Screen& screen, const PixelRect& rect) {
  // Locking a part of a streaming texture hands out that part of SDL's copy of it; unlocking
  // sends just that part to the graphics processor.
  const SDL_Rect part{rect.x, rect.y, rect.width, rect.height};
  void* pixels = nullptr;
  int pitch = 0;
  if (source_ == nullptr || SDL_LockTexture(source_.get(), &part, &pixels, &pitch) != 0) return;
  for (int y = 0; y < part.h; ++y) {
    auto* out =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
    const Attribute* in = screen.pixels.data() + static_cast<std::ptrdiff_t>(part.y + y) * kScreenWidth + part.x;
    for (int x = 0; x < part.w; ++x) out[x] = lookup_[in[x]];
  }
  SDL_UnlockTexture(source_.get());
  if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_.get(), prescaled_.get()) == 0) {
    const SDL_Rect enlarged{part.x * factor_, part.y * factor_, part.w * factor_, part.h * factor_};
    SDL_RenderCopy(renderer_.get(), source_.get(), &part, &enlarged);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
  }
}

void GpuPresenter::draw(const Screen* screen, const Damage& changed) {
  if (screen != nullptr) {
    pending_ = changed;
    if (!holdsPicture_) pending_.addWhole();
    pending_.reduceTo(kMostRects);
    if (!pending_.empty()) {
      buildPaletteLookup(screen->palette, lookup_);
      for (const PixelRect& rect : pending_.rects()) upload(*screen, rect);
      holdsPicture_ = true;
    }
  }
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  if (screen != nullptr) {
    const SDL_Rect target{picture_.x, picture_.y, picture_.width, picture_.height};
    SDL_RenderCopy(renderer_.get(), prescaled_ != nullptr ? prescaled_.get() : source_.get(), nullptr, &target);
    drawOverlayTexture();
  }
  SDL_RenderPresent(renderer_.get());
}

void GpuPresenter::drawOverlayTexture() {
  if (overlayLength_ == 0) return;
  const PixelRect box = overlayBox(picture_);
  if (box.width == 0) return;
  if (overlay_ == nullptr || box.width != overlayBox_.width || box.height != overlayBox_.height) {
    overlay_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, box.width,
                                     box.height));
    if (overlay_ != nullptr) SDL_SetTextureBlendMode(overlay_.get(), SDL_BLENDMODE_NONE);
    overlayChanged_ = true;
  }
  overlayBox_ = box;
  if (overlay_ == nullptr) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (overlayChanged_ && SDL_LockTexture(overlay_.get(), nullptr, &pixels, &pitch) == 0) {
    drawOverlayBox(static_cast<std::uint32_t*>(pixels), pitch / 4, picture_, overlay());
    SDL_UnlockTexture(overlay_.get());
    overlayChanged_ = false;
  }
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_.get(), overlay_.get(), nullptr, &target);
}

}  // namespace boxel
