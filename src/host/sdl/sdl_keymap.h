#pragma once
// SDL key events as PC keys, through the shared key table (host/keys/pc_keymap.h): a key pressed on
// the host keyboard becomes the key a PC keyboard would have delivered:
// a character code, an extended key's scan code, or the break key. The characters follow
// the US layout; letters follow the host layout's own letter on the key.

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "base/key.h"

namespace boxel {

// One key-down event (a first press or an auto-repeat) as SDL reports it. Returns nothing
// for keys that deliver nothing on their own: modifiers, lock keys, unmapped combinations.
std::optional<Key> keyForKeydown(SDL_Keycode sym, SDL_Scancode scancode, std::uint16_t modifiers);

// Alt+Enter switches between full screen and window; the display consumes it.
bool isFullScreenToggle(SDL_Keycode sym, std::uint16_t modifiers);

}  // namespace boxel
