#include "host/sdl/wayland_layer_shell.h"

namespace boxel::layer_shell {
namespace {

// Opcodes: the requests' and events' places in the protocol's lists.
enum ShellRequest : std::uint32_t { kGetLayerSurface = 0 };
enum SurfaceRequest : std::uint32_t {
  kSetSize = 0,
  kSetAnchor = 1,
  kSetExclusiveZone = 2,
  kSetMargin = 3,
  kSetKeyboardInteractivity = 4,
  kGetPopup = 5,
  kAckConfigure = 6,
  kDestroy = 7,
};

// The argument types of get_layer_surface: the new layer surface, the wl_surface, the output,
// then a uint and a string, which carry none. (libwayland reads a type only for a new object,
// and checks an object argument against its type only where one is given.) libwayland takes
// these lists as non-const, though it never writes them.
const wl_interface* kGetLayerSurfaceTypes[] = {&kSurfaceInterface, &wl_surface_interface, &wl_output_interface, nullptr,
                                               nullptr};
// Room for the widest of the messages below that carry no object (four ints).
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};

// Signatures: n a new object, o an object (? may be null), u uint, i int, s string.
const wl_message kShellRequests[] = {
    {"get_layer_surface", "no?ous", kGetLayerSurfaceTypes},
};

const wl_message kSurfaceRequests[] = {
    {"set_size", "uu", kNoTypes},
    {"set_anchor", "u", kNoTypes},
    {"set_exclusive_zone", "i", kNoTypes},
    {"set_margin", "iiii", kNoTypes},
    {"set_keyboard_interactivity", "u", kNoTypes},
    {"get_popup", "o", kNoTypes},  // an xdg_popup, never sent here
    {"ack_configure", "u", kNoTypes},
    {"destroy", "", kNoTypes},
};

const wl_message kSurfaceEvents[] = {
    {"configure", "uuu", kNoTypes},
    {"closed", "", kNoTypes},
};

wl_proxy* proxy(LayerSurface* surface) { return reinterpret_cast<wl_proxy*>(surface); }

}  // namespace

const wl_interface kShellInterface = {"zwlr_layer_shell_v1", 1, 1, kShellRequests, 0, nullptr};
const wl_interface kSurfaceInterface = {"zwlr_layer_surface_v1", 1, 8, kSurfaceRequests, 2, kSurfaceEvents};

LayerSurface* getLayerSurface(Shell* shell, wl_surface* surface, wl_output* output, Layer layer, const char* scope) {
  auto* shellProxy = reinterpret_cast<wl_proxy*>(shell);
  wl_proxy* made =
      wl_proxy_marshal_flags(shellProxy, kGetLayerSurface, &kSurfaceInterface, wl_proxy_get_version(shellProxy), 0,
                             nullptr, surface, output, static_cast<std::uint32_t>(layer), scope);
  return reinterpret_cast<LayerSurface*>(made);
}

void setSize(LayerSurface* surface, std::uint32_t width, std::uint32_t height) {
  wl_proxy_marshal_flags(proxy(surface), kSetSize, nullptr, wl_proxy_get_version(proxy(surface)), 0, width, height);
}

void setAnchor(LayerSurface* surface, std::uint32_t edges) {
  wl_proxy_marshal_flags(proxy(surface), kSetAnchor, nullptr, wl_proxy_get_version(proxy(surface)), 0, edges);
}

void setExclusiveZone(LayerSurface* surface, std::int32_t zone) {
  wl_proxy_marshal_flags(proxy(surface), kSetExclusiveZone, nullptr, wl_proxy_get_version(proxy(surface)), 0, zone);
}

void setKeyboardInteractivity(LayerSurface* surface, std::uint32_t interactivity) {
  wl_proxy_marshal_flags(proxy(surface), kSetKeyboardInteractivity, nullptr, wl_proxy_get_version(proxy(surface)), 0,
                         interactivity);
}

void ackConfigure(LayerSurface* surface, std::uint32_t serial) {
  wl_proxy_marshal_flags(proxy(surface), kAckConfigure, nullptr, wl_proxy_get_version(proxy(surface)), 0, serial);
}

void destroy(LayerSurface* surface) {
  wl_proxy_marshal_flags(proxy(surface), kDestroy, nullptr, wl_proxy_get_version(proxy(surface)),
                         WL_MARSHAL_FLAG_DESTROY);
}

// Version 1 of the shell has no destructor request: the proxy alone goes.
void destroy(Shell* shell) { wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell)); }

void addListener(LayerSurface* surface, const SurfaceListener* listener, void* data) {
  wl_proxy_add_listener(proxy(surface), reinterpret_cast<void (**)(void)>(const_cast<SurfaceListener*>(listener)),
                        data);
}

}  // namespace boxel::layer_shell
