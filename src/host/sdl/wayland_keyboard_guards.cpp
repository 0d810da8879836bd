// Keeps SDL 2.26's Wayland keyboard from crashing inside libxkbcommon when a virtual keyboard
// (wtype, on-screen keyboards, automation tools) comes and goes: two look-ups SDL makes before
// it has what they need.
//
// - A keyboard whose keymap names no layout (a virtual keyboard's) has its keys looked up by
//   their symbols, in the layout the compositor last announced. Before the compositor's first
//   announcement (the modifiers event) SDL asks for the layout XKB_LAYOUT_INVALID; that happens
//   when the window gains the keyboard with keys held (the enter event lists them and comes
//   before the modifiers). libxkbcommon 1.5 wraps that index, taken as -1, to the key's layout
//   count instead of its last layout when the key has one layout, as a virtual keyboard's keys
//   do, and reads past the key's layouts.
// - A seat whose keyboard has no keymap yet (a virtual keyboard that has not sent one) still
//   announces modifiers, and SDL hands them to a keyboard state it never made (null), and then
//   walks the keys of that keymap (null) to map the announced layout.
//
// SDL's calls to these functions bind to the definitions here, which the module exports (the
// module is searched before the libraries it loads): a layout not yet announced becomes the
// first one, as on a keyboard whose state never changed; modifiers for no state are dropped
// and no keymap has no keys (the next keymap brings both, and the compositor announces the
// modifiers again with it).
// Everything else passes through to libxkbcommon. (The parameters keep libxkbcommon's names.)

#include <dlfcn.h>
#include <xkbcommon/xkbcommon.h>

namespace {

template <typename Function>
Function library(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using SymbolsByLevel = int (*)(xkb_keymap*, xkb_keycode_t, xkb_layout_index_t, xkb_level_index_t, const xkb_keysym_t**);
using ForEachKey = void (*)(xkb_keymap*, xkb_keymap_key_iter_t, void*);
using UpdateMask = xkb_state_component (*)(xkb_state*, xkb_mod_mask_t, xkb_mod_mask_t, xkb_mod_mask_t,
                                           xkb_layout_index_t, xkb_layout_index_t, xkb_layout_index_t);

}  // namespace

extern "C" __attribute__((visibility("default"))) int xkb_keymap_key_get_syms_by_level(xkb_keymap* keymap,
                                                                                       xkb_keycode_t key,
                                                                                       xkb_layout_index_t layout,
                                                                                       xkb_level_index_t level,
                                                                                       const xkb_keysym_t** syms_out) {
  static const auto found = library<SymbolsByLevel>("xkb_keymap_key_get_syms_by_level");
  if (found == nullptr || keymap == nullptr) return 0;
  return found(keymap, key, layout == XKB_LAYOUT_INVALID ? 0 : layout, level, syms_out);
}

extern "C" __attribute__((visibility("default"))) xkb_state_component xkb_state_update_mask(
    xkb_state* state, xkb_mod_mask_t depressed_mods, xkb_mod_mask_t latched_mods, xkb_mod_mask_t locked_mods,
    xkb_layout_index_t depressed_layout, xkb_layout_index_t latched_layout, xkb_layout_index_t locked_layout) {
  static const auto found = library<UpdateMask>("xkb_state_update_mask");
  if (found == nullptr || state == nullptr) return static_cast<xkb_state_component>(0);
  return found(state, depressed_mods, latched_mods, locked_mods, depressed_layout, latched_layout, locked_layout);
}

extern "C" __attribute__((visibility("default"))) void xkb_keymap_key_for_each(xkb_keymap* keymap,
                                                                               xkb_keymap_key_iter_t iter, void* data) {
  static const auto found = library<ForEachKey>("xkb_keymap_key_for_each");
  if (found != nullptr && keymap != nullptr) found(keymap, iter, data);
}
