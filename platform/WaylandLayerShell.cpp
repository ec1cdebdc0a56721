/*
 * Describes the layer-shell protocol to libwayland in hand-written tables and sends its requests
 * through wl_proxy_marshal_flags. An opcode is an index into a request table, and the signature
 * there tells libwayland how to read the variable arguments, so opcodes, tables and wrappers must
 * change together. The compiler can't check that agreement. LayerShellGetSurface makes the proxy
 * that the other functions work on, until LayerSurfaceDestroy frees it. Requests are only queued
 * here; they leave when the display is flushed.
 */
#include "platform/WaylandLayerShell.h"

#include "xdg-shell-client.h"

namespace {

// Request opcodes, in the order the protocol declares them.
enum : uint32_t { ShellGetLayerSurface = 0 };
// Each value must equal the row of that request in surfaceRequests.
enum : uint32_t {
    SurfaceSetSize = 0,
    SurfaceSetAnchor = 1,
    SurfaceSetExclusiveZone = 2,
    SurfaceSetMargin = 3,
    SurfaceSetKeyboardInteractivity = 4,
    SurfaceGetPopup = 5,
    SurfaceAckConfigure = 6,
    SurfaceDestroy = 7,
};

// The interfaces of each message's arguments, one slot per argument (null for plain values);
// every message without object arguments shares the null slots.
const wl_interface* nulls[4] = {nullptr, nullptr, nullptr, nullptr};
// One slot for each letter of "no?ous": the new layer surface, the wl_surface, the output, then
// null for the layer number and the name. The question mark takes no slot.
const wl_interface* getLayerSurfaceTypes[5] = {&zwlr_layer_surface_v1_interface,
                                               &wl_surface_interface, &wl_output_interface, nullptr,
                                               nullptr};
const wl_interface* getPopupTypes[1] = {&xdg_popup_interface};

// Signatures: n new id, o object (? may be null), u unsigned, i signed, s string.
const wl_message shellRequests[] = {
    {"get_layer_surface", "no?ous", getLayerSurfaceTypes},
};
// Rows are found by position: get_popup holds row 5, so ack_configure falls on 6 and destroy on 7.
// Dropping a row would send the wrong request for all that follow.
const wl_message surfaceRequests[] = {
    {"set_size", "uu", nulls},
    {"set_anchor", "u", nulls},
    {"set_exclusive_zone", "i", nulls},
    {"set_margin", "iiii", nulls},
    {"set_keyboard_interactivity", "u", nulls},
    {"get_popup", "o", getPopupTypes},
    {"ack_configure", "u", nulls},
    {"destroy", "", nulls},
};
// Row 0 calls the listener's first member, row 1 its second. The three unsigned values of
// configure are serial, width and height.
const wl_message surfaceEvents[] = {
    {"configure", "uuu", nulls},
    {"closed", "", nulls},
};

wl_proxy* Proxy(zwlr_layer_surface_v1* layer) {
    return reinterpret_cast<wl_proxy*>(layer);
}

} // namespace

// The numbers are the version, then the count of requests and of events. Each count must match the
// length of its table, here and in the interface below.
const wl_interface zwlr_layer_shell_v1_interface = {"zwlr_layer_shell_v1", 1, 1,
                                                    shellRequests,         0, nullptr};
const wl_interface zwlr_layer_surface_v1_interface = {"zwlr_layer_surface_v1", 1, 8,
                                                      surfaceRequests,         2, surfaceEvents};

// Passing an interface makes libwayland create the new proxy, and the first nullptr merely fills
// the new id's place in the arguments. The output may be null, as its "?" says; the compositor
// then chooses one.
zwlr_layer_surface_v1* LayerShellGetSurface(zwlr_layer_shell_v1* shell, wl_surface* surface,
                                            wl_output* output, QlayerKind layer,
                                            const char* nameSpace) {
    wl_proxy* proxy = reinterpret_cast<wl_proxy*>(shell);
    return reinterpret_cast<zwlr_layer_surface_v1*>(wl_proxy_marshal_flags(
        proxy, ShellGetLayerSurface, &zwlr_layer_surface_v1_interface, wl_proxy_get_version(proxy),
        0, nullptr, surface, output, uint32_t(layer), nameSpace));
}

// Libwayland keeps the pointer, not a copy, so the listener must outlive the surface. It is read
// as a plain array of function pointers, so no other kind of member may be added to it.
void LayerSurfaceAddListener(zwlr_layer_surface_v1* layer, const QlayerSurfaceListener* listener,
                             void* data) {
    // The listener's members are the event handlers in the order of surfaceEvents.
    wl_proxy_add_listener(
        Proxy(layer),
        reinterpret_cast<void (**)(void)>(const_cast<QlayerSurfaceListener*>(listener)), data);
}

// Like the other setters, this takes effect with the next commit of the wl_surface.
void LayerSurfaceSetSize(zwlr_layer_surface_v1* layer, uint32_t width, uint32_t height) {
    wl_proxy_marshal_flags(Proxy(layer), SurfaceSetSize, nullptr,
                           wl_proxy_get_version(Proxy(layer)), 0, width, height);
}

void LayerSurfaceSetAnchor(zwlr_layer_surface_v1* layer, uint32_t anchor) {
    wl_proxy_marshal_flags(Proxy(layer), SurfaceSetAnchor, nullptr,
                           wl_proxy_get_version(Proxy(layer)), 0, anchor);
}

void LayerSurfaceSetExclusiveZone(zwlr_layer_surface_v1* layer, int32_t zone) {
    wl_proxy_marshal_flags(Proxy(layer), SurfaceSetExclusiveZone, nullptr,
                           wl_proxy_get_version(Proxy(layer)), 0, zone);
}

void LayerSurfaceSetKeyboard(zwlr_layer_surface_v1* layer, uint32_t interactivity) {
    wl_proxy_marshal_flags(Proxy(layer), SurfaceSetKeyboardInteractivity, nullptr,
                           wl_proxy_get_version(Proxy(layer)), 0, interactivity);
}

// The serial must be the one from the configure event being answered.
void LayerSurfaceAckConfigure(zwlr_layer_surface_v1* layer, uint32_t serial) {
    wl_proxy_marshal_flags(Proxy(layer), SurfaceAckConfigure, nullptr,
                           wl_proxy_get_version(Proxy(layer)), 0, serial);
}

// The flag frees the proxy as the request is queued, so the pointer is dead on return.
void LayerSurfaceDestroy(zwlr_layer_surface_v1* layer) {
    wl_proxy_marshal_flags(Proxy(layer), SurfaceDestroy, nullptr,
                           wl_proxy_get_version(Proxy(layer)), WL_MARSHAL_FLAG_DESTROY);
}
