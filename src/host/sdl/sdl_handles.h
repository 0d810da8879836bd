#pragma once
// Owners for SDL's objects: each is destroyed by its own SDL call when its holder goes.

#include <SDL.h>

#include <memory>

namespace boxel {

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
struct SdlSurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

}  // namespace boxel
