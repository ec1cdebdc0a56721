#include "platform/HostImage.h"

#include "platform/HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace {

bool LittleEndianHost() {
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// An 8-bit channel placed under `mask`: its top bits, shifted to the mask's place.
uint32_t Channel(uint8_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    int bits = 0;
    while (((mask >> (shift + bits)) & 1) != 0)
        ++bits;
    const uint32_t top = bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
    return (top << shift) & mask;
}

// The shared segment for `image`, attached on both sides; false (nothing left behind) when the
// server cannot attach it, as over a network.
bool AttachShared(HostWindow& host, XImage* image, XShmSegmentInfo& info) {
    Display* display = host.Connection();
    const size_t bytes = size_t(image->bytes_per_line) * size_t(image->height);
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0) return false;
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = False;
    const int32_t before = host.ErrorCount();
    const bool attached = info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &info);
    XSync(display, False);
    // Marked for removal at once: the segment goes away with its last user, even after a crash.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (attached && host.ErrorCount() == before) return true;
    host.Forgive();
    if (info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info.shmaddr);
    image->data = nullptr;
    return false;
}

} // namespace

bool HostImage::Create(HostWindow& window, int32_t newWidth, int32_t newHeight,
                       std::string& error) {
    Destroy();
    host = &window;
    Display* display = window.Connection();
    XWindowAttributes attributes{};
    if (display == nullptr || XGetWindowAttributes(display, window.Id(), &attributes) == 0) {
        error = "the window is gone";
        return false;
    }
    Visual* visual = attributes.visual;
    const int depth = attributes.depth;
    if (visual->c_class != TrueColor || (depth != 16 && depth != 24 && depth != 32)) {
        error = "the window's visual (class " + std::to_string(visual->c_class) + ", depth " +
                std::to_string(depth) + ") is not a TrueColor one of depth 16, 24 or 32";
        return false;
    }
    masks[0] = uint32_t(visual->red_mask);
    masks[1] = uint32_t(visual->green_mask);
    masks[2] = uint32_t(visual->blue_mask);
    width = newWidth > 0 ? newWidth : 1;
    height = newHeight > 0 ? newHeight : 1;

    // Asked first by name: XShmQueryVersion alone prints a line when the server lacks it.
    int opcode = 0, event = 0, firstError = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    if (XQueryExtension(display, "MIT-SHM", &opcode, &event, &firstError) &&
        XShmQueryVersion(display, &major, &minor, &pixmaps)) {
        auto* info = new XShmSegmentInfo{};
        image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, info,
                                unsigned(width), unsigned(height));
        if (image != nullptr && AttachShared(window, image, *info)) {
            segmentInfo = info;
            shared = true;
        } else {
            if (image != nullptr) XDestroyImage(image);
            image = nullptr;
            delete info;
        }
    }
    if (image == nullptr) {
        image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                             unsigned(height), 32, 0);
        if (image != nullptr) {
            image->data =
                static_cast<char*>(std::calloc(size_t(image->bytes_per_line), size_t(height)));
            // The pixels are written as this machine's integers; Xlib swaps them on the way to
            // a server of the other byte order.
            image->byte_order = LittleEndianHost() ? LSBFirst : MSBFirst;
        }
    }
    if (image == nullptr || image->data == nullptr ||
        (image->bits_per_pixel != 16 && image->bits_per_pixel != 32)) {
        error = image == nullptr || image->data == nullptr
                    ? "no memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                          " image"
                    : "the window's pixels are " + std::to_string(image->bits_per_pixel) +
                          " bits wide, not 16 or 32";
        Destroy();
        return false;
    }
    bytesPerPixel = image->bits_per_pixel / 8;
    gc = XCreateGC(display, window.Id(), 0, nullptr);
    return true;
}

void HostImage::Destroy() {
    if (host != nullptr && host->Connection() != nullptr) {
        Display* display = host->Connection();
        if (gc != nullptr) XFreeGC(display, gc);
        if (shared) XShmDetach(display, static_cast<XShmSegmentInfo*>(segmentInfo));
        XSync(display, False);
    }
    if (image != nullptr) {
        if (shared) {
            shmdt(static_cast<XShmSegmentInfo*>(segmentInfo)->shmaddr);
            image->data = nullptr;
        }
        XDestroyImage(image); // frees ordinary pixel memory with the record
    }
    delete static_cast<XShmSegmentInfo*>(segmentInfo);
    segmentInfo = nullptr;
    image = nullptr;
    gc = nullptr;
    shared = false;
    width = height = bytesPerPixel = 0;
}

uint8_t* HostImage::Row(int32_t y) const {
    return reinterpret_cast<uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
}

uint32_t HostImage::PixelOf(uint8_t red, uint8_t green, uint8_t blue) const {
    return Channel(red, masks[0]) | Channel(green, masks[1]) | Channel(blue, masks[2]);
}

void HostImage::Put(int32_t left, int32_t top, int32_t columns, int32_t rows) {
    if (image == nullptr || rows <= 0 || columns <= 0) return;
    Display* display = host->Connection();
    // The X server copies whole rows of a shared image straight into the window, one plain copy
    // a row, and anything narrower through a pixmap of its own and a CopyArea that costs it
    // about as much again: at 3840 x 2160 the rows of a picture with bars beside it, put whole,
    // cost the server 2 ms where their 2880 columns alone cost 3.5 ms (bench_present).
    if (shared)
        XShmPutImage(display, host->Id(), gc, image, 0, top, 0, top, unsigned(width),
                     unsigned(rows), False);
    else
        XPutImage(display, host->Id(), gc, image, left, top, left, top, unsigned(columns),
                  unsigned(rows));
    XSync(display, False);
}
