// Keeps SDL 2.26's Wayland keyboard from reading past a key's layouts in libxkbcommon.
//
// SDL looks up the keys of a keyboard whose keymap names no layout (a virtual keyboard: wtype,
// on-screen keyboards, automation tools) by their symbols, in the layout the compositor last
// announced. Before the compositor's first announcement (the modifiers event) SDL asks for the
// layout XKB_LAYOUT_INVALID, and that happens whenever the window gains the keyboard with keys
// held (the enter event lists them, and comes before the modifiers). libxkbcommon 1.5 wraps that
// index, taken as -1, to the key's layout count instead of its last layout when the key has one
// layout, as a virtual keyboard's keys do: it reads one past the key's layouts and the process
// dies (SIGSEGV) inside xkb_keymap_key_get_syms_by_level.
//
// SDL's calls to the function bind to this definition, which the module exports (it is searched
// before the libraries it loads), and a layout not yet announced becomes the first one, which
// is what a keyboard whose state was never changed has. Everything else passes through.

#include <dlfcn.h>
#include <xkbcommon/xkbcommon.h>

namespace {

using SymsByLevel = int (*)(xkb_keymap*, xkb_keycode_t, xkb_layout_index_t, xkb_level_index_t, const xkb_keysym_t**);

SymsByLevel libraryFunction() {
  static const auto found = reinterpret_cast<SymsByLevel>(dlsym(RTLD_NEXT, "xkb_keymap_key_get_syms_by_level"));
  return found;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int xkb_keymap_key_get_syms_by_level(xkb_keymap* keymap,
                                                                                       xkb_keycode_t key,
                                                                                       xkb_layout_index_t layout,
                                                                                       xkb_level_index_t level,
                                                                                       const xkb_keysym_t** symbols) {
  const SymsByLevel library = libraryFunction();
  if (library == nullptr) return 0;
  return library(keymap, key, layout == XKB_LAYOUT_INVALID ? 0 : layout, level, symbols);
}
