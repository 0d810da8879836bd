#include "host/sdl/sdl_keymap.h"

#include "host/keys/pc_keymap.h"

namespace boxel {
namespace {

// SDL numbers keys by their USB HID usage, as the shared key table does.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_PAUSE == 72 &&
              SDL_SCANCODE_UP == 82 && SDL_SCANCODE_KP_PERIOD == 99);

KeyModifiers modifiersOf(std::uint16_t mod) {
  KeyModifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  m.capsLock = (mod & KMOD_CAPS) != 0;
  m.numLock = (mod & KMOD_NUM) != 0;
  m.system = (mod & KMOD_GUI) != 0;
  return m;
}

}  // namespace

std::optional<Key> keyForKeydown(SDL_Keycode sym, SDL_Scancode scancode, std::uint16_t modifiers) {
  // The keycode of a printable key is the layout's unshifted character on it.
  const char layoutCharacter = (sym >= 32 && sym <= 126) ? static_cast<char>(sym) : 0;
  return pcKeyFor(keyPositionByUsage(scancode), layoutCharacter, modifiersOf(modifiers));
}

bool isFullScreenToggle(SDL_Keycode sym, std::uint16_t modifiers) {
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  return enter && (modifiers & KMOD_ALT) != 0 && (modifiers & (KMOD_CTRL | KMOD_GUI | KMOD_SHIFT)) == 0;
}

}  // namespace boxel
