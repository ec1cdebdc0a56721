// WaylandLayerShell: the client side of the wlr layer-shell protocol (zwlr_layer_shell_v1,
// version 1), written from the protocol's documentation because Debian 12 packages no
// description of it for wayland-scanner. A layer surface is a wl_surface the compositor stacks in
// one of four layers of an output (background, bottom, top, overlay), anchored to its edges:
// the show takes the overlay layer as a screen saver and the background layer as a wallpaper.
// Private to the platform layer: only WaylandSurface uses it.
//
//   zwlr_layer_surface_v1* layer = LayerShellGetSurface(shell, surface, output,
//                                                       LayerOverlay, "vorlatic-effect");
//   zwlr_layer_surface_v1_add_listener(layer, &listener, data);
//   LayerSurfaceSetAnchor(layer, AnchorAll); ... wl_surface_commit(surface);
//   on configure: LayerSurfaceAckConfigure(layer, serial); then attach buffers
#pragma once

#include <wayland-client.h>

#include <cstdint>

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

extern const wl_interface zwlr_layer_shell_v1_interface;
extern const wl_interface zwlr_layer_surface_v1_interface;

// The layers, bottom to top.
enum QlayerKind : uint32_t { LayerBackground = 0, LayerBottom = 1, LayerTop = 2, LayerOverlay = 3 };
// Edges a layer surface is anchored to; all four stretch it over the whole output.
constexpr uint32_t AnchorAll = 1 | 2 | 4 | 8; // top, bottom, left, right
// Keyboard focus: none, or exclusive (the surface takes the keyboard while it is shown).
constexpr uint32_t KeyboardNone = 0;
constexpr uint32_t KeyboardExclusive = 1;

struct QlayerSurfaceListener {
    // The size the compositor gives the surface (surface-local units; 0 leaves it to the
    // client), to be acknowledged before the next buffer is attached.
    void (*configure)(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height);
    // The compositor took the surface away (its output went, or it refuses it): destroy it.
    void (*closed)(void* data, zwlr_layer_surface_v1* layer);
};

zwlr_layer_surface_v1* LayerShellGetSurface(zwlr_layer_shell_v1* shell, wl_surface* surface,
                                            wl_output* output, QlayerKind layer,
                                            const char* nameSpace);
void LayerSurfaceAddListener(zwlr_layer_surface_v1* layer, const QlayerSurfaceListener* listener,
                             void* data);
void LayerSurfaceSetSize(zwlr_layer_surface_v1* layer, uint32_t width, uint32_t height);
void LayerSurfaceSetAnchor(zwlr_layer_surface_v1* layer, uint32_t anchor);
// -1: drawn over panels and other surfaces that reserve room, not moved by them.
void LayerSurfaceSetExclusiveZone(zwlr_layer_surface_v1* layer, int32_t zone);
void LayerSurfaceSetKeyboard(zwlr_layer_surface_v1* layer, uint32_t interactivity);
void LayerSurfaceAckConfigure(zwlr_layer_surface_v1* layer, uint32_t serial);
void LayerSurfaceDestroy(zwlr_layer_surface_v1* layer);
