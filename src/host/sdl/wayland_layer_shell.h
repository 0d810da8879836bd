#pragma once
// The client side of the layer-shell protocol (zwlr_layer_shell_v1, version 1): surfaces that are
// layers of the desktop (its background, or over every window), which sway, KDE and other
// wlroots-based compositors offer. SDL 2.26 knows nothing of it.
//
// Debian 12 ships no description of this protocol for wayland-scanner to make code from, and it
// is small: its two interfaces are described here by hand, from the protocol's list of requests
// and events (their order gives the opcodes), and sent through libwayland's generic calls.
//
// Included only by the module's Wayland code (it includes libwayland's client header).

#include <wayland-client.h>

#include <cstdint>

namespace boxel::layer_shell {

extern const wl_interface kShellInterface;    // zwlr_layer_shell_v1
extern const wl_interface kSurfaceInterface;  // zwlr_layer_surface_v1

// The shell's layers, bottom-most first; ordinary windows lie between Bottom and Top.
enum class Layer : std::uint32_t { Background = 0, Bottom = 1, Top = 2, Overlay = 3 };

// Edges a layer surface is anchored to (a bit set).
inline constexpr std::uint32_t kAnchorTop = 1, kAnchorBottom = 2, kAnchorLeft = 4, kAnchorRight = 8;
inline constexpr std::uint32_t kAnchorAllEdges = kAnchorTop | kAnchorBottom | kAnchorLeft | kAnchorRight;
// The keyboard never goes to the surface.
inline constexpr std::uint32_t kNoKeyboard = 0;

struct Shell;         // a zwlr_layer_shell_v1 proxy
struct LayerSurface;  // a zwlr_layer_surface_v1 proxy

// The surface's events: the size the compositor gives it (0: the client's choice), to be
// acknowledged with `serial` before the commit that follows it; and its end (an output gone, or
// the user removed it): it will not be shown again.
struct SurfaceListener {
  void (*configure)(void* data, LayerSurface* surface, std::uint32_t serial, std::uint32_t width, std::uint32_t height);
  void (*closed)(void* data, LayerSurface* surface);
};

// Gives `surface` the layer-surface role on `layer`; a null `output` lets the compositor choose.
LayerSurface* getLayerSurface(Shell* shell, wl_surface* surface, wl_output* output, Layer layer, const char* scope);
void setSize(LayerSurface* surface, std::uint32_t width, std::uint32_t height);
void setAnchor(LayerSurface* surface, std::uint32_t edges);
void setExclusiveZone(LayerSurface* surface, std::int32_t zone);
void setKeyboardInteractivity(LayerSurface* surface, std::uint32_t interactivity);
void ackConfigure(LayerSurface* surface, std::uint32_t serial);
void destroy(LayerSurface* surface);
void destroy(Shell* shell);
void addListener(LayerSurface* surface, const SurfaceListener* listener, void* data);

}  // namespace boxel::layer_shell
