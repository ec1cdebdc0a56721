// ImageDecode: libvips behind a narrow door.
//
// Files are opened here, without blocking, and handed to libvips as a descriptor, so a FIFO
// cannot hang the build and no file name is ever parsed for options (libvips reads
// "name[shrink=2]" as options, ImageMagick reads "fmt:name" as a format). libvips finds the
// format from the content; only the formats in Formats are accepted. BMP and TGA come through
// ImageMagick from memory, after their headers have been checked here: libvips has no reader of
// its own for them, and ImageMagick would render whatever format it recognises.
#include "framework/photo/ImageDecode.h"

#include "framework/photo/ImageFailure.h"
#include "platform/FolderWalk.h"

#include <vips/vips.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The loaders we accept, by the type name libvips gives for a descriptor.
struct Format {
    const char* loader;
    const char* name;
    bool shrinks; // takes a "shrink" factor and decodes at that reduced scale
    // Bytes a pixel of the decoder's own copy of the whole picture, beside ours: a GIF frame
    // (RGBA), a WebP frame (RGBA, at the reduced scale), a HEIF picture (its planes, then RGB).
    int32_t ownBytesPerPixel;
};

constexpr Format Formats[] = {
    {"VipsForeignLoadJpegSource", "JPEG", true, 0},
    {"VipsForeignLoadPngSource", "PNG", false, 0},
    {"VipsForeignLoadSpngSource", "PNG", false, 0},
    {"VipsForeignLoadNsgifSource", "GIF", false, 4},
    {"VipsForeignLoadTiffSource", "TIFF", false, 0},
    {"VipsForeignLoadWebpSource", "WebP", true, 4},
    {"VipsForeignLoadHeifSource", "HEIF", false, 6},
};

constexpr int32_t MaxShrink = 8;
constexpr int32_t StripRows = 16; // rows fetched from libvips at a time

std::string StartFailure;

// ImageMagick keeps the pixels of a picture that does not fit its memory limit in a file, and
// removes that file only when the picture is let go: a process that ends in the middle of a BMP
// or TGA (a show that is stopped) would leave it behind, hundreds of MB in /tmp. So its files go
// into a folder of this process's own, named before libvips starts (ImageMagick reads its limits
// when it starts, the folder each time it makes a file), made for the first BMP or TGA and
// removed when the process ends. A process that decodes none makes nothing. The folders of
// processes that ended without their exit handlers (killed) go when the next one starts.
std::string MagickFolder;
constexpr char MagickPrefix[] = "vorlatic-effect-magick-"; // then the process id
// The most disk ImageMagick may take: the pixels of the largest picture accepted, 8 bytes each.
constexpr char MagickDiskLimit[] = "1073741824";

void RemoveFolder(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* item = readdir(dir))
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                unlinkat(dirfd(dir), item->d_name, 0);
        closedir(dir);
    }
    rmdir(folder.c_str());
}

void RemoveMagickFolder() {
    RemoveFolder(MagickFolder);
}

// The folders in `temp` of this user's processes that no longer run.
void RemoveLeftMagickFolders(const std::string& temp) {
    DIR* dir = opendir(temp.c_str());
    if (!dir) return;
    const size_t prefix = std::strlen(MagickPrefix);
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        const std::string digits =
            name.compare(0, prefix, MagickPrefix) == 0 ? name.substr(prefix) : "";
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (kill(pid_t(std::stol(digits)), 0) == 0 || errno != ESRCH) continue; // still runs
        const std::string folder = temp + "/" + name;
        struct stat info {};
        if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
            RemoveFolder(folder);
    }
    closedir(dir);
}

// The folder that holds this process's ImageMagick folders: $TMPDIR, else /tmp.
std::string MagickTemp;

// True once the folder is there, this user's alone: a folder of that name that somebody else
// made (in a shared /tmp), or a link, is refused, and no BMP or TGA is decoded.
bool MagickFolderMade() {
    static bool made = false;
    static std::once_flag once;
    std::call_once(once, [] {
        struct stat info {};
        if (mkdir(MagickFolder.c_str(), 0700) == 0) {
            std::atexit(RemoveMagickFolder);
            made = true;
        } else {
            // Left by an earlier process of this number, killed.
            made = errno == EEXIST && lstat(MagickFolder.c_str(), &info) == 0 &&
                   S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0 &&
                   std::atexit(RemoveMagickFolder) == 0;
        }
    });
    return made;
}

// True on a thread that has used libvips, which then holds buffers for it.
thread_local bool decodedHere = false;

} // namespace

// libvips once per process. Our own threads run files in parallel, so libvips computes each
// picture in the calling thread, and it keeps no cache between files. Its warnings ("ignoring
// nclx profile") would break into our output lines, so they are dropped.
void ImageDecodeSetEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* given = std::getenv("TMPDIR");
        MagickTemp = given && given[0] == '/' ? given : "/tmp";
        MagickFolder = MagickTemp + "/" + MagickPrefix + std::to_string(getpid());
        setenv("MAGICK_TEMPORARY_PATH", MagickFolder.c_str(), 1);
        setenv("MAGICK_DISK_LIMIT", MagickDiskLimit, 0); // a limit the user set stays
    });
}

bool ImageDecodeStart(std::string& reason) {
    static std::once_flag once;
    std::call_once(once, [] {
        ImageDecodeSetEnvironment();
        RemoveLeftMagickFolders(MagickTemp);
        if (VIPS_INIT("vorlapack") != 0) {
            char* text = vips_error_buffer_copy();
            StartFailure = std::string("the image library libvips did not start: ") + text;
            g_free(text);
            return;
        }
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        g_log_set_handler(
            "VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
    reason = StartFailure;
    return StartFailure.empty();
}

void ImageDecodeThreadEnd() {
    // libvips's per-thread keys exist only once it has started: shutting down a thread before
    // that dereferences a null key.
    if (decodedHere) vips_thread_shutdown();
    decodedHere = false;
}

namespace {

// Holds one GObject reference.
template <class T> class Ref {
  public:
    Ref() = default;
    explicit Ref(T* object) : object_(object) {}
    ~Ref() { Reset(nullptr); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void Reset(T* object) {
        if (object_) g_object_unref(object_);
        object_ = object;
    }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }

  private:
    T* object_ = nullptr;
};

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

// libvips's error text, cleared for the next failure.
std::string VipsErrorText() {
    char* text = vips_error_buffer_copy();
    const std::string copy = text ? text : "";
    g_free(text);
    return copy;
}

bool Damaged(const std::string& format, std::string& reason) {
    reason = ImageDamaged(format, VipsErrorText());
    return false;
}

int32_t ShrinkFactor(int64_t width, int64_t height, int32_t fitWidth, int32_t fitHeight) {
    if (fitWidth <= 0 || fitHeight <= 0) return 1;
    int32_t shrink = 1;
    while (shrink < MaxShrink) {
        const int64_t next = 2 * shrink;
        // Rounded down: libvips does not always round up as libjpeg does.
        if (width / next < fitWidth || height / next < fitHeight) break;
        shrink = int32_t(next);
    }
    return shrink;
}

// Refuses a picture that would decode to more than the limits; the message gives the size the
// file declares.
bool SizeAllowed(int64_t width, int64_t height, int32_t shrink, std::string& reason) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < 1 || height < 1) {
        reason = "declares " + size + " pixels, an empty picture";
        return false;
    }
    const int64_t w = (width + shrink - 1) / shrink, h = (height + shrink - 1) / shrink;
    if (w <= ImageDecodeMaxSide && h <= ImageDecodeMaxSide && w * h <= ImageDecodeMaxPixels)
        return true;
    reason = "declares " + size + " pixels, more than vorlapack accepts (" +
             std::to_string(ImageDecodeMaxSide) + " a side, " +
             std::to_string(ImageDecodeMaxPixels / 1'000'000) + " megapixels)";
    return false;
}

// The pixels of the picture decoded at 1/`shrink` scale.
int64_t ScaledPixels(int64_t width, int64_t height, int32_t shrink) {
    return (width + shrink - 1) / shrink * ((height + shrink - 1) / shrink);
}

// The bytes of the picture decoded at 1/`shrink` scale, three a pixel.
int64_t PictureBytes(int64_t width, int64_t height, int32_t shrink) {
    return ScaledPixels(width, height, shrink) * 3;
}

// Asks `admit` for the memory the decode takes; false with the reason when it refuses.
bool Admitted(const ImageDecodeAdmit& admit, int64_t bytes, int64_t width, int64_t height,
              std::string& reason) {
    if (!admit || admit(bytes)) return true;
    reason = "declares " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, which take " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
             " MB of memory to decode";
    return false;
}

bool Swapped(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Upright, sRGB, three 8-bit bands, read into `out` as blue, green, red.
bool Finish(Ref<VipsImage>& image, const std::string& format, const ImageDecodeCancel& cancel,
            DecodedImage& out, std::string& reason) {
    const auto step = [&](auto operation) {
        VipsImage* next = nullptr;
        if (operation(image.Get(), &next) != 0) return false;
        image.Reset(next);
        return true;
    };
    const bool shaped =
        step([](VipsImage* in, VipsImage** o) { return vips_autorot(in, o, nullptr); }) &&
        step([](VipsImage* in, VipsImage** o) {
            return vips_colourspace(in, o, VIPS_INTERPRETATION_sRGB, nullptr);
        }) &&
        (!vips_image_hasalpha(image.Get()) ||
         step([](VipsImage* in, VipsImage** o) { return vips_flatten(in, o, nullptr); })) &&
        (image->BandFmt == VIPS_FORMAT_UCHAR ||
         step([](VipsImage* in, VipsImage** o) { return vips_cast_uchar(in, o, nullptr); })) &&
        (image->Bands == 3 || (image->Bands > 3 && step([](VipsImage* in, VipsImage** o) {
                                   return vips_extract_band(in, o, 0, "n", 3, nullptr);
                               })));
    if (!shaped || image->Bands != 3) return Damaged(format, reason);

    const int32_t width = image->Xsize, height = image->Ysize;
    out.pixels.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 3]);
    if (!out.pixels) {
        reason = "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels";
        return false;
    }
    Ref<VipsRegion> region(vips_region_new(image.Get()));
    uint8_t* dst = out.pixels.get();
    for (int32_t top = 0; top < height; top += StripRows) {
        if (cancel && cancel()) {
            out.pixels.reset();
            reason = "stopped";
            return false;
        }
        VipsRect rect{0, top, width, std::min(StripRows, height - top)};
        if (vips_region_prepare(region.Get(), &rect) != 0) {
            out.pixels.reset();
            return Damaged(format, reason);
        }
        for (int32_t y = top; y < top + rect.height; ++y) {
            const VipsPel* src = VIPS_REGION_ADDR(region.Get(), 0, y);
            for (int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
    }
    out.width = width;
    out.height = height;
    return true;
}

uint32_t Le(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

bool EndsWithTga(const std::string& path) {
    if (path.size() < 4) return false;
    std::string suffix = path.substr(path.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return char(std::tolower(uint8_t(c))); });
    return suffix == ".tga";
}

// BMP and TGA: the declared size from the header, or false when the head is neither.
bool MagickHeader(const std::string& path, const uint8_t* head, size_t got, std::string& format,
                  int64_t& width, int64_t& height) {
    if (got >= 26 && head[0] == 'B' && head[1] == 'M') {
        format = "BMP";
        if (Le(head + 14, 4) == 12) { // the old OS/2 header: 16-bit sizes
            width = Le(head + 18, 2);
            height = Le(head + 20, 2);
        } else {
            width = int32_t(Le(head + 18, 4));
            height = std::abs(int64_t(int32_t(Le(head + 22, 4)))); // negative: rows top-down
        }
        return true;
    }
    // TGA has no signature: its suffix and a plausible header (colour-mapped types with a
    // colour map, the others without) keep text and other formats away from ImageMagick.
    const uint8_t mapType = got >= 18 ? head[1] : 0xff, type = got >= 18 ? head[2] : 0;
    const bool mapped = type == 1 || type == 9;
    const bool plain = type == 2 || type == 3 || type == 10 || type == 11;
    if (EndsWithTga(path) && ((mapped && mapType == 1) || (plain && mapType == 0))) {
        format = "TGA";
        width = Le(head + 12, 2);
        height = Le(head + 14, 2);
        return true;
    }
    return false;
}

// The file's bytes as read for ImageMagick: never more than the declared pixels can need, so
// that a small header in front of a huge file cannot fill the memory.
int64_t MagickReadBytes(int64_t fileSize, int64_t width, int64_t height) {
    return std::min(fileSize, width * height * 4 + (int64_t(1) << 20));
}

bool DecodeMagick(int fd, int64_t fileSize, const std::string& format, int64_t width,
                  int64_t height, const ImageDecodeCancel& cancel, DecodedImage& out,
                  std::string& reason) {
    if (!MagickFolderMade()) {
        reason = "no temporary folder of its own for " + format + " files: " + MagickFolder;
        return false;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(MagickReadBytes(fileSize, width, height)));
    } catch (const std::bad_alloc&) {
        reason = "not enough memory to read the file";
        return false;
    }
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    VipsImage* loaded = nullptr;
    if (vips_magickload_buffer(bytes.data(), got, &loaded, "fail_on", VIPS_FAIL_ON_ERROR,
                               nullptr) != 0)
        return Damaged(format, reason);
    Ref<VipsImage> image(loaded);
    return Finish(image, format, cancel, out, reason);
}

// `name`: the format as the user knows it (HEIF files are HEIC or AVIF).
bool DecodeVips(VipsSource* source, const Format& format, const std::string& name, int32_t fitWidth,
                int32_t fitHeight, const ImageDecodeAdmit& admit, const ImageDecodeCancel& cancel,
                DecodedImage& out, std::string& reason) {
    Ref<VipsImage> image(
        vips_image_new_from_source(source, "", "fail_on", VIPS_FAIL_ON_ERROR, nullptr));
    if (!image.Get()) return Damaged(name, reason);
    const int orientation = vips_image_get_orientation(image.Get());
    int64_t width = image->Xsize, height = image->Ysize;
    if (Swapped(orientation)) std::swap(width, height);
    const int32_t shrink = format.shrinks ? ShrinkFactor(width, height, fitWidth, fitHeight) : 1;
    if (!SizeAllowed(width, height, shrink, reason)) return false;
    // A picture that must be turned is read whole, a copy beside ours; an upright one streams
    // top to bottom.
    const VipsAccess access = orientation > 1 ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL;
    const int64_t bytes = PictureBytes(width, height, shrink) * (orientation > 1 ? 2 : 1) +
                          ScaledPixels(width, height, shrink) * format.ownBytesPerPixel;
    if (!Admitted(admit, bytes, width, height, reason)) return false;
    image.Reset(nullptr); // the header's reader lets go of the source before it is read again
    image.Reset(format.shrinks
                    ? vips_image_new_from_source(source, "", "fail_on", VIPS_FAIL_ON_ERROR,
                                                 "access", access, "shrink", shrink, nullptr)
                    : vips_image_new_from_source(source, "", "fail_on", VIPS_FAIL_ON_ERROR,
                                                 "access", access, nullptr));
    if (!image.Get()) return Damaged(name, reason);
    return Finish(image, name, cancel, out, reason);
}

} // namespace

bool ImageDecode(const std::string& path, int32_t fitWidth, int32_t fitHeight, DecodedImage& image,
                 std::string& reason, const ImageDecodeAdmit& admit,
                 const ImageDecodeCancel& cancel) {
    image = DecodedImage{};
    if (!ImageDecodeStart(reason)) return false;
    decodedHere = true;
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || fstat(fd.Get(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = FileKindText(info.st_mode) + ", not an image file";
        return false;
    }
    if (info.st_size == 0) {
        reason = "empty file";
        return false;
    }
    fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);

    uint8_t head[ImageSignatureBytes] = {};
    const ssize_t got = pread(fd.Get(), head, sizeof head, 0);
    if (got < 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::string magickFormat;
    int64_t width = 0, height = 0;
    if (MagickHeader(path, head, size_t(got), magickFormat, width, height)) {
        if (!SizeAllowed(width, height, 1, reason)) return false;
        // ImageMagick keeps its own copy at 16 bits a channel with alpha: 8 bytes a pixel.
        const int64_t bytes = MagickReadBytes(info.st_size, width, height) + width * height * 8 +
                              PictureBytes(width, height, 1);
        if (!Admitted(admit, bytes, width, height, reason)) return false;
        return DecodeMagick(fd.Get(), info.st_size, magickFormat, width, height, cancel, image,
                            reason);
    }

    Ref<VipsSource> source(vips_source_new_from_descriptor(fd.Get()));
    if (!source.Get()) {
        reason = std::strerror(errno);
        vips_error_clear();
        return false;
    }
    const char* loader = vips_foreign_find_load_source(source.Get());
    vips_error_clear();
    // A cut file may no longer be recognised by its reader (a TIFF's directory is often at the
    // end), but it still starts as its format does.
    const std::string signature = ImageSignatureFormat(head, size_t(got));
    if (!loader) {
        reason = signature.empty() ? "not an image, or not in a format vorlapack reads"
                                   : ImageDamaged(signature, "");
        return false;
    }
    for (const Format& format : Formats)
        if (std::strcmp(loader, format.loader) == 0)
            return DecodeVips(source.Get(), format, signature.empty() ? format.name : signature,
                              fitWidth, fitHeight, admit, cancel, image, reason);
    // "VipsForeignLoadPdfSource" -> "PDF"
    std::string name = loader;
    for (const char* part : {"VipsForeignLoad", "Source"}) {
        const size_t at = name.find(part);
        if (at != std::string::npos) name.erase(at, std::strlen(part));
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return char(std::toupper(uint8_t(c))); });
    reason = "a file in " + name + " format, which vorlapack does not read";
    return false;
}
