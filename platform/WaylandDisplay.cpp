/*
 * Connects to the compositor, collects its globals and outputs, and handles events in steps whose
 * wait the caller chooses. Open installs the registry listener and pumps until two round trips are
 * answered; meanwhile Global binds what is announced and attaches further listeners. These
 * callbacks run inside Pump, on the caller's thread, and write to the one state object that
 * Outputs, HasLayerShell and NextInput read. After Open the caller must keep calling Pump, or no
 * news arrives. Once the connection is lost, Pump keeps returning false until a new Open succeeds.
 */
#include "platform/WaylandDisplay.h"

#include "platform/WaylandLayerShell.h"
#include "platform/WaylandState.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// How long Open waits for the compositor's first answers.
constexpr int32_t AnswerWaitMs = 5000;

// Rebuilds the list behind Outputs() from nothing, so references to its elements do not outlive a
// Pump. It runs at a done event or a removal, not after single properties, because a change of an
// output arrives as several events closed by done.
void RefreshInfos(QwaylandState& state) {
    state.Infos.clear();
    for (const auto& entry : state.Outputs)
        if (!entry->Removed) state.Infos.push_back(entry->Info);
}

// wl_output: geometry, mode, done, scale (version 2 on).
void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* entry = static_cast<QwaylandOutputEntry*>(data);
    // An output may list several modes, and only the current one sets the size. These are hardware
    // pixels, before scale or rotation.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    entry->Info.Width = width;
    entry->Info.Height = height;
}
void OutputDone(void* data, wl_output*) {
    RefreshInfos(*static_cast<QwaylandOutputEntry*>(data)->Owner);
}
void OutputScale(void* data, wl_output*, int32_t factor) {
    // A factor of 0 or less is stored as 1, so Scale can serve as a divisor.
    static_cast<QwaylandOutputEntry*>(data)->Info.Scale = std::max(factor, 1);
}
// Name and description come with version 4, which is not asked for: xdg-output tells the name.
const wl_output_listener outputListener = {OutputGeometry, OutputMode, OutputDone,
                                           OutputScale,    nullptr,    nullptr};

// xdg-output: the logical size and the name.
void DescribedPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
// The logical size is kept in the entry, outside Info, so it does not appear in what Outputs()
// returns.
void DescribedSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* entry = static_cast<QwaylandOutputEntry*>(data);
    entry->LogicalWidth = width;
    entry->LogicalHeight = height;
}
void DescribedDone(void* data, zxdg_output_v1*) {
    RefreshInfos(*static_cast<QwaylandOutputEntry*>(data)->Owner);
}
void DescribedName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<QwaylandOutputEntry*>(data)->Info.Name = name;
}
void DescribedDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener describedListener = {DescribedPosition, DescribedSize, DescribedDone,
                                                   DescribedName, DescribedDescription};

// Called from two places because the manager and the outputs may be announced in either order: a
// new output asks for itself, and a new manager asks for the outputs already known. The second
// test keeps an entry from getting two descriptions.
void Describe(QwaylandState& state, QwaylandOutputEntry& entry) {
    if (state.OutputManager == nullptr || entry.Described != nullptr) return;
    entry.Described = zxdg_output_manager_v1_get_xdg_output(state.OutputManager, entry.Output);
    zxdg_output_v1_add_listener(entry.Described, &describedListener, &entry);
}

// The pong must carry the ping's serial; a compositor may treat a client that does not answer as
// hung.
void WmPing(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmListener = {WmPing};

template <class T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t offered,
        uint32_t wanted) {
    // Asking for more than the offered version is a protocol error that ends the connection. With
    // 5 wanted, an offer of 9 binds 5 and an offer of 3 binds 3.
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto& state = *static_cast<QwaylandState*>(data);
    const std::string kind = interface;
    if (kind == wl_compositor_interface.name && version >= 4) {
        // Version 4 brings damage in buffer pixels.
        state.Compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (kind == wl_shm_interface.name) {
        state.Shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (kind == xdg_wm_base_interface.name) {
        state.WmBase = Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(state.WmBase, &wmListener, nullptr);
    } else if (kind == zwlr_layer_shell_v1_interface.name) {
        state.LayerShell =
            Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 1);
    } else if (kind == zxdg_output_manager_v1_interface.name && version >= 2) {
        // Version 2 tells the output's name.
        state.OutputManager = Bind<zxdg_output_manager_v1>(
            registry, name, zxdg_output_manager_v1_interface, version, 2);
        for (const auto& entry : state.Outputs)
            Describe(state, *entry);
    } else if (kind == wl_seat_interface.name && state.Seat == nullptr) {
        // The first seat announced is used and later ones are ignored. The pointer is stored
        // before SeatListen, which is given only the state.
        state.Seat = Bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
        SeatListen(state);
    } else if (kind == wl_output_interface.name && version >= 2) {
        // Held by pointer so that its address stays the same when the vector grows: the listeners
        // keep that address as their data.
        auto entry = std::make_unique<QwaylandOutputEntry>();
        entry->Owner = &state;
        entry->Global = name;
        entry->Info.Scale = 1;
        entry->Output = Bind<wl_output>(registry, name, wl_output_interface, version, 2);
        wl_output_add_listener(entry->Output, &outputListener, entry.get());
        Describe(state, *entry);
        state.Outputs.push_back(std::move(entry));
    }
}

void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto& state = *static_cast<QwaylandState*>(data);
    // The entry is only marked and lives on until Close, because its listeners still point at it
    // and may yet be called. Names of other globals match no entry and change nothing.
    for (const auto& entry : state.Outputs)
        if (entry->Global == name) entry->Removed = true;
    RefreshInfos(state);
}
const wl_registry_listener registryListener = {Global, GlobalRemove};

// Handles events until the compositor has answered everything asked so far.
bool Answered(QwaylandState& state, WaylandDisplay& display) {
    // The compositor handles requests in order, so the answer to this sync comes after the events
    // caused by the requests before it.
    wl_callback* done = wl_display_sync(state.Display);
    bool answered = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(done, &listener, &answered);
    // At most 500 rounds of up to 10 ms each; a lost connection ends the loop early.
    for (int32_t waited = 0; !answered && waited < AnswerWaitMs; waited += 10)
        if (!display.Pump(10)) break;
    // Needed without an answer too: the listener's data is a local variable, which a late event
    // must not write to.
    wl_callback_destroy(done);
    return answered;
}

} // namespace

bool WaylandWanted() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0';
}

bool WaylandDisplay::Open(std::string& error) {
    Close();
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // With null the library picks the display from the environment itself; the name read above
    // serves only the error text.
    wl_display* connection = wl_display_connect(nullptr);
    if (connection == nullptr) {
        error = std::string("cannot connect to the Wayland display \"") +
                (name != nullptr ? name : "") + "\": " + std::strerror(errno);
        return false;
    }
    state = new QwaylandState;
    state->Display = connection;
    state->Registry = wl_display_get_registry(connection);
    // Global runs during the first Answered below, and the binds it makes are queued before the
    // second one's sync. The second answer therefore follows the first events of the new objects;
    // after one round trip the outputs could still lack their sizes.
    wl_registry_add_listener(state->Registry, &registryListener, state);
    // The globals first, then what the outputs and the seat say about themselves.
    if (!Answered(*state, *this) || !Answered(*state, *this)) {
        error = "the Wayland compositor does not answer";
        Close();
        return false;
    }
    // The layer shell, the output manager and the seat may be absent. A compositor that offers
    // only wl_compositor 3 fails here, since Global passes it over.
    if (state->Compositor == nullptr || state->Shm == nullptr || state->WmBase == nullptr) {
        error = "the Wayland compositor lacks what the show needs (wl_compositor 4, wl_shm, "
                "xdg_wm_base)";
        Close();
        return false;
    }
    return true;
}

void WaylandDisplay::Close() {
    // Makes a second Close harmless and lets Open call it first. What follows keeps an order: the
    // objects go before the connection they belong to, and the state goes last because the
    // listeners point into it.
    if (state == nullptr) return;
    SeatRelease(*state);
    for (const auto& entry : state->Outputs) {
        if (entry->Described != nullptr) zxdg_output_v1_destroy(entry->Described);
        wl_output_destroy(entry->Output);
    }
    if (state->OutputManager != nullptr) zxdg_output_manager_v1_destroy(state->OutputManager);
    if (state->LayerShell != nullptr)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(state->LayerShell));
    if (state->WmBase != nullptr) xdg_wm_base_destroy(state->WmBase);
    if (state->Shm != nullptr) wl_shm_destroy(state->Shm);
    if (state->Compositor != nullptr) wl_compositor_destroy(state->Compositor);
    if (state->Registry != nullptr) wl_registry_destroy(state->Registry);
    wl_display_disconnect(state->Display);
    delete state;
    state = nullptr;
}

// Without a connection this is a shared empty list. The reference into a live state ends with
// Close.
const std::vector<QwaylandOutput>& WaylandDisplay::Outputs() const {
    static const std::vector<QwaylandOutput> none;
    return state != nullptr ? state->Infos : none;
}

bool WaylandDisplay::HasLayerShell() const {
    return state != nullptr && state->LayerShell != nullptr;
}

// True before Open and after Close as well, so Pump can rely on this one test before it touches
// the state.
bool WaylandDisplay::Failed() const {
    return state == nullptr || state->Lost;
}

bool WaylandDisplay::Pump(int32_t waitMs) {
    if (Failed()) return false;
    wl_display* display = state->Display;
    // Preparing a read fails while events are still queued, so these are dispatched first. Once it
    // succeeds, every path below must either read or cancel.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) {
            state->Lost = true;
            return false;
        }
    // A full socket keeps the rest queued for the next pump (EAGAIN); only a lost one fails.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        state->Lost = true;
        return false;
    }
    pollfd wait{wl_display_get_fd(display), POLLIN, 0};
    // A wait of 0 only looks, and a negative one has no time limit. A time-out or an interrupting
    // signal cancels the read and is no failure.
    const int ready = poll(&wait, 1, waitMs);
    if (ready > 0 && (wait.revents & POLLIN) != 0) {
        if (wl_display_read_events(display) < 0) state->Lost = true;
    } else {
        wl_display_cancel_read(display);
        if (ready > 0) state->Lost = true; // hung up or failed, with nothing to read
    }
    if (!state->Lost && wl_display_dispatch_pending(display) < 0) state->Lost = true;
    // Catches a protocol error, which the library remembers and which leaves the connection
    // unusable.
    if (wl_display_get_error(display) != 0) state->Lost = true;
    return !state->Lost;
}

bool WaylandDisplay::NextInput(QwaylandInput& input) {
    // Only the queue counts here, so inputs received before the connection was lost can still be
    // taken until Close. On false, the caller's variable is unchanged.
    if (state == nullptr || state->Inputs.empty()) return false;
    input = state->Inputs.front();
    state->Inputs.pop_front();
    return true;
}
