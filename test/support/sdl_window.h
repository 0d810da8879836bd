#pragma once
// The one window an SDL display under test has made (SDL numbers its windows from 1), or null.

#include <SDL.h>

namespace boxel::test {

inline SDL_Window* boxelWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

}  // namespace boxel::test
