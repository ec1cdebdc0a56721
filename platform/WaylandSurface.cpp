/*
 * Puts one surface on one output and passes it frames through memory shared with the compositor.
 * Open creates the surface, gives it an xdg-shell or layer-shell role, commits it empty and pumps
 * until a configure event has brought a size, which Apply puts in force. For each frame the caller
 * polls for changes, draws into what Buffer returns and hands it over with Show; the buffer is
 * then held until Released runs. Event handlers run inside the display's Pump, so sizes, closing
 * and releases change only while events are pumped or Poll applies a new scale. Sizes are kept in
 * surface units, while buffers and the public Width and Height are in device pixels.
 */
#include "platform/WaylandSurface.h"

#include "platform/WaylandLayerShell.h"
#include "platform/WaylandState.h"
#include "xdg-shell-client.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Two buffers: one the compositor shows while the show draws the other.
constexpr int BufferCount = 2;
constexpr int32_t ConfigureWaitMs = 5000;
// Serves as the namespace of layer surfaces too; an ordinary window goes by WindowAppId instead.
constexpr const char* AppId = "vorlatic-effect";
constexpr int32_t WindowWidth = 640, WindowHeight = 480; // surface units

// Its address is the data of its release listener, so it must not move while Buffer is set. An
// empty one has size 0 x 0, which never matches a surface, so the first use creates it.
struct QshmBuffer {
    wl_buffer* Buffer = nullptr;
    uint32_t* Pixels = nullptr;
    size_t Bytes = 0;
    int32_t Width = 0, Height = 0;
    bool Held = false; // attached and not yet released by the compositor
};

} // namespace

// Window and Toplevel are set for the xdg-shell roles, Layer for the other two. Output points at
// an entry owned by the connection.
struct QwaylandSurfaceState {
    QwaylandState* Connection = nullptr;
    QwaylandOutputEntry* Output = nullptr;
    QsurfaceRole Role = SurfaceFullScreen;
    wl_surface* Surface = nullptr;
    xdg_surface* Window = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    zwlr_layer_surface_v1* Layer = nullptr;
    int32_t PendingWidth = 0, PendingHeight = 0; // surface units, from the role's configure
    int32_t Width = 0, Height = 0;               // surface units in force
    int32_t Scale = 1;
    bool Configured = false;
    bool Resized = false; // since the last Poll
    bool Closed = false;
    QshmBuffer Buffers[BufferCount];
    QshmBuffer* Drawn = nullptr; // the buffer Buffer() last gave
    bool DrawnFresh = false;     // it was made for that call
};

namespace {

// Also clears Held, and does nothing harmful to a buffer that is empty already.
void FreeBuffer(QshmBuffer& buffer) {
    if (buffer.Buffer != nullptr) wl_buffer_destroy(buffer.Buffer);
    if (buffer.Pixels != nullptr) munmap(buffer.Pixels, buffer.Bytes);
    buffer = QshmBuffer{};
}

void Released(void* data, wl_buffer*) {
    static_cast<QshmBuffer*>(data)->Held = false;
}
const wl_buffer_listener bufferListener = {Released};

// A buffer of width x height pixels in a memory file of its own; false when the memory cannot
// be had.
bool MakeBuffer(QwaylandState& connection, QshmBuffer& buffer, int32_t width, int32_t height) {
    // The old memory goes first, so a failure below leaves an empty buffer and the next call of
    // Buffer() tries again.
    FreeBuffer(buffer);
    // Four bytes a pixel: 1920 x 1080 takes 8,294,400 bytes.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("vorlatic-effect-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* pixels = MAP_FAILED;
    // A new memory file has length 0. It must be given its length first, since touching mapped
    // pages past the end of a file raises SIGBUS.
    if (ftruncate(fd, off_t(bytes)) == 0)
        pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(connection.Shm, fd, int32_t(bytes));
    // Rows follow each other without padding: 1920 pixels make a stride of 7680 bytes. The top
    // byte of each pixel is ignored in this format.
    buffer.Buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory: the pool and the descriptor are not needed any more.
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.Pixels = static_cast<uint32_t*>(pixels);
    buffer.Bytes = bytes;
    buffer.Width = width;
    buffer.Height = height;
    wl_buffer_add_listener(buffer.Buffer, &bufferListener, &buffer);
    return true;
}

// The size given in a configure takes effect; 0 leaves it to the client: the output's size, or
// a window's own.
void Apply(QwaylandSurfaceState& state) {
    const QwaylandOutputEntry& output = *state.Output;
    // At least 1, since it divides the mode below and multiplies the buffer's size.
    const int32_t scale = std::max(output.Info.Scale, 1);
    const bool window = state.Role == SurfaceWindow;
    int32_t width = state.PendingWidth, height = state.PendingHeight;
    // An output with a mode 3840 pixels wide at scale 2 and no logical size gives 1920 surface
    // units.
    if (width <= 0)
        width = window                    ? WindowWidth
                : output.LogicalWidth > 0 ? output.LogicalWidth
                                          : output.Info.Width / scale;
    if (height <= 0)
        height = window                     ? WindowHeight
                 : output.LogicalHeight > 0 ? output.LogicalHeight
                                            : output.Info.Height / scale;
    // The mode reads 0 until the compositor tells it; a buffer still needs at least one pixel each
    // way.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The first configure is no resize: Open waits for it, and the caller reads the size
    // afterwards.
    if (state.Configured &&
        (width != state.Width || height != state.Height || scale != state.Scale))
        state.Resized = true;
    state.Width = width;
    state.Height = height;
    state.Scale = scale;
    state.Configured = true;
    // Takes effect with the next commit, which is the one in Show that also brings a buffer of the
    // matching size.
    wl_surface_set_buffer_scale(state.Surface, scale);
    // PushMotion uses this to turn pointer positions into device pixels.
    state.Connection->InputScale = scale;
}

// Closes a configure sequence: the toplevel's size has come before it and waits in the pending
// fields. The acknowledgement must precede the commit that answers it.
void WindowConfigure(void* data, xdg_surface* window, uint32_t serial) {
    xdg_surface_ack_configure(window, serial);
    Apply(*static_cast<QwaylandSurfaceState*>(data));
}
const xdg_surface_listener windowListener = {WindowConfigure};

// Only stores the size, which may not be acted on until the xdg_surface's own configure arrives.
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto& state = *static_cast<QwaylandSurfaceState*>(data);
    state.PendingWidth = width;
    state.PendingHeight = height;
}
// Only noted here: Open then fails, or Poll reports SurfaceGone, and Close destroys the objects.
void ToplevelClose(void* data, xdg_toplevel*) {
    static_cast<QwaylandSurfaceState*>(data)->Closed = true;
}
// Bounds and capabilities come with later versions than the one bound.
const xdg_toplevel_listener toplevelListener = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

// The layer shell sends serial and size in one event, so the size can be applied at once.
void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
    auto& state = *static_cast<QwaylandSurfaceState*>(data);
    LayerSurfaceAckConfigure(layer, serial);
    state.PendingWidth = int32_t(width);
    state.PendingHeight = int32_t(height);
    Apply(state);
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<QwaylandSurfaceState*>(data)->Closed = true;
}
const QlayerSurfaceListener layerListener = {LayerConfigure, LayerClosed};

// Both listeners are attached before any event is pumped, so the first configure can't be missed.
// Their data is the heap-allocated state, which stays in place until Close.
void MakeWindow(QwaylandState& connection, QwaylandSurfaceState& state, const char* appId) {
    state.Window = xdg_wm_base_get_xdg_surface(connection.WmBase, state.Surface);
    xdg_surface_add_listener(state.Window, &windowListener, &state);
    state.Toplevel = xdg_surface_get_toplevel(state.Window);
    xdg_toplevel_add_listener(state.Toplevel, &toplevelListener, &state);
    xdg_toplevel_set_title(state.Toplevel, "Vorlatic Effect");
    xdg_toplevel_set_app_id(state.Toplevel, appId);
    if (state.Role == SurfaceFullScreen)
        xdg_toplevel_set_fullscreen(state.Toplevel, state.Output->Output);
}

// Needs connection.LayerShell, which Open checks for these roles.
void MakeLayer(QwaylandState& connection, QwaylandSurfaceState& state, QsurfaceRole role) {
    const bool overlay = role == SurfaceOverlay;
    state.Layer = LayerShellGetSurface(connection.LayerShell, state.Surface, state.Output->Output,
                                       overlay ? LayerOverlay : LayerBackground, AppId);
    LayerSurfaceAddListener(state.Layer, &layerListener, &state);
    LayerSurfaceSetAnchor(state.Layer, AnchorAll);
    // Zero by zero asks the compositor for the size. The protocol allows it only because the
    // surface is anchored to opposite edges both ways.
    LayerSurfaceSetSize(state.Layer, 0, 0);
    // Over panels and bars as well, and not moved by the room they keep for themselves.
    LayerSurfaceSetExclusiveZone(state.Layer, -1);
    LayerSurfaceSetKeyboard(state.Layer, overlay ? KeyboardExclusive : KeyboardNone);
    if (!overlay) {
        // A wallpaper takes no input: an empty input region lets the pointer through.
        wl_region* nothing = wl_compositor_create_region(connection.Compositor);
        // The request copies the region, so it can be destroyed right after. It takes effect with
        // the commit in Open.
        wl_surface_set_input_region(state.Surface, nothing);
        wl_region_destroy(nothing);
    }
}

} // namespace

// `output` counts from 0 and `stopped` may be null. On failure the surface is left closed, with
// the reason in `error`. The display must outlive the surface, which keeps pointers to it and to
// its state.
bool WaylandSurface::Open(WaylandDisplay& owner, size_t output, QsurfaceRole role,
                          bool (*stopped)(), std::string& error) {
    Close();
    QwaylandState* connection = owner.State();
    if (connection == nullptr || owner.Failed()) {
        error = "the Wayland connection is lost";
        return false;
    }
    if ((role == SurfaceOverlay || role == SurfaceBackground) &&
        connection->LayerShell == nullptr) {
        error = "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)";
        return false;
    }
    QwaylandOutputEntry* entry = nullptr;
    size_t seen = 0;
    // Withdrawn entries aren't counted, so the index matches Outputs(): with the first of three
    // entries removed, index 1 is the third.
    for (const auto& candidate : connection->Outputs)
        if (!candidate->Removed && seen++ == output) entry = candidate.get();
    if (entry == nullptr) {
        // People count from one: index 1 is reported as output 2.
        error = "the Wayland compositor has no output " + std::to_string(output + 1);
        return false;
    }
    display = &owner;
    state = new QwaylandSurfaceState;
    state->Connection = connection;
    state->Output = entry;
    state->Role = role;
    state->Surface = wl_compositor_create_surface(connection->Compositor);
    if (role == SurfaceFullScreen)
        MakeWindow(*connection, *state, AppId);
    else if (role == SurfaceWindow)
        MakeWindow(*connection, *state, WindowAppId);
    else
        MakeLayer(*connection, *state, role);
    // The first commit has no buffer: the compositor answers it with the surface's size.
    wl_surface_commit(state->Surface);
    // Counts turns rather than time: at most 500 pumps of up to 10 ms. A pump that returns early
    // still counts as 10.
    for (int32_t waited = 0; !state->Configured && waited < ConfigureWaitMs; waited += 10) {
        if ((stopped != nullptr && stopped()) || !owner.Pump(10) || state->Closed) break;
    }
    if (!state->Configured || state->Closed) {
        // A lost connection is named first, as it explains the other failures.
        error = owner.Failed()  ? "the Wayland compositor went away"
                : state->Closed ? "the Wayland compositor closed the show's surface"
                : stopped != nullptr && stopped()
                    ? "asked to quit before the screen opened"
                    : "the Wayland compositor gave the show's surface no size";
        Close();
        return false;
    }
    return true;
}

// The order matters: the role object goes before its xdg_surface, and that before the wl_surface,
// as xdg-shell demands.
void WaylandSurface::Close() {
    if (state == nullptr) return;
    for (QshmBuffer& buffer : state->Buffers)
        FreeBuffer(buffer);
    if (state->Layer != nullptr) LayerSurfaceDestroy(state->Layer);
    if (state->Toplevel != nullptr) xdg_toplevel_destroy(state->Toplevel);
    if (state->Window != nullptr) xdg_surface_destroy(state->Window);
    if (state->Surface != nullptr) wl_surface_destroy(state->Surface);
    // Sent now: the compositor takes the surface away even if the program then waits.
    if (display != nullptr && !display->Failed()) display->Pump(0);
    // The pump above could not reach this state through a surface or buffer listener, since their
    // proxies are already destroyed.
    delete state;
    state = nullptr;
}

// A surface 1920 units wide at scale 2 is 3840 pixels, the width its buffers must have.
int32_t WaylandSurface::Width() const {
    return state != nullptr ? state->Width * state->Scale : 0;
}

int32_t WaylandSurface::Height() const {
    return state != nullptr ? state->Height * state->Scale : 0;
}

// Checks for a lost surface first. Changes since the last call are merged into one SurfaceResized,
// reported once.
QsurfaceChange WaylandSurface::Poll() {
    if (state == nullptr || display->Failed() || state->Closed || state->Output->Removed)
        return SurfaceGone;
    // An output given a new scale keeps the surface's size but needs new buffers.
    if (std::max(state->Output->Info.Scale, 1) != state->Scale) Apply(*state);
    if (!state->Resized) return SurfaceSame;
    state->Resized = false;
    return SurfaceResized;
}

// Never waits: null means that the compositor holds both buffers, that memory could not be had, or
// that the surface is gone. After a resize each buffer is remade only when its turn comes and it
// is free.
uint32_t* WaylandSurface::Buffer() {
    if (state == nullptr || display->Failed()) return nullptr;
    const int32_t width = Width(), height = Height();
    for (QshmBuffer& buffer : state->Buffers) {
        if (buffer.Held) continue;
        state->DrawnFresh = buffer.Width != width || buffer.Height != height;
        if (state->DrawnFresh && !MakeBuffer(*state->Connection, buffer, width, height))
            return nullptr;
        state->Drawn = &buffer;
        return buffer.Pixels;
    }
    return nullptr;
}

// Tells the caller which of the two buffers it is drawing, 0 or 1. Ask between Buffer and Show,
// because Show clears Drawn and the answer is then 0.
int32_t WaylandSurface::Slot() const {
    return state != nullptr && state->Drawn != nullptr ? int32_t(state->Drawn - state->Buffers) : 0;
}

// True when the last buffer was newly made: its pixels are all zero. Otherwise it still has the
// frame last drawn in that slot, not the one now on screen, which matters when only part is
// redrawn.
bool WaylandSurface::Fresh() const {
    return state != nullptr && state->DrawnFresh;
}

// Uses up the buffer given by Buffer(), so a second call without a new buffer does nothing.
void WaylandSurface::Show(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (state == nullptr || state->Drawn == nullptr) return;
    QshmBuffer& buffer = *state->Drawn;
    wl_surface_attach(state->Surface, buffer.Buffer, 0, 0);
    // The changed area is in buffer pixels, so coordinates drawn with need no division by the
    // scale.
    wl_surface_damage_buffer(state->Surface, left, top, width, height);
    wl_surface_commit(state->Surface);
    // No release can slip in before this, since events are dispatched only when the display is
    // pumped.
    buffer.Held = true;
    state->Drawn = nullptr;
    // Sent at once, never waited for: a full socket keeps it for the next pump.
    wl_display_flush(state->Connection->Display);
}
