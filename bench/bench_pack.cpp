// Picture-pack benchmark: `vorlapack build` on real photographs, against ImageMagick doing the
// same job, and the two decoder candidates.
//
// Photos: the 12 JPEGs of mate-backgrounds (/usr/share/backgrounds/mate/nature, 1280 x 1024 to
// 2560 x 1920; scripts/install-deps.sh --bench). In one run it measures, best of a few runs:
//   - ImageMagick: `mogrify -resize 640x480! -colorspace gray` on copies of the photos (the
//     baseline);
//   - `vorlapack build` pinned to one processor, and on all processors;
//   - each decoder candidate on one thread, each picture decoded then brought to 640 x 480 grey
//     by the pack's own ImgToShow: GdkPixbuf and libvips, at full size and at a reduced scale;
//   - the peak resident memory of `vorlapack build` for 100 and for 1000 pictures, which must
//     not grow with the number of pictures.
// Targets: all processors at least 3x faster than ImageMagick (wall), and at least 1.7x faster
// than one processor.
//   build/bench/bench/bench_pack [runs per measurement, default 5]
#include "framework/pack/ShowPicture.h"
#include "framework/photo/ImageDecode.h"
#include "framework/runtime/Lifecycle.h"
#include "tools/PackDecoder.h"
#include "tools/PackTool.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fcntl.h>
#include <glob.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* Photos = "/usr/share/backgrounds/mate/nature/*.jpg";
constexpr int FitWidth = 640, FitHeight = 480;

struct Run {
    double wall = 1e30; // seconds
    double cpu = 0;     // user and system seconds of the child
    long peakKb = 0;    // largest resident set of the child
};

// Runs `argv` with its output discarded, on the first allowed processor only when `oneCpu`.
Run RunProgram(const std::vector<std::string>& argv, bool oneCpu) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (oneCpu) {
            cpu_set_t allowed, one;
            sched_getaffinity(0, sizeof allowed, &allowed);
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            sched_setaffinity(0, sizeof one, &one);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_pack: %s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    return run;
}

// The best wall time of `runs` runs; `prepare` runs before each, untimed.
Run Best(int runs, const std::function<void()>& prepare, const std::function<Run()>& work) {
    Run best;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        const Run run = work();
        if (run.wall < best.wall) best = run;
    }
    return best;
}

double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The best runs of `argv` on one processor and on all of them, taken in turns so that both
// meet the same changes in the machine's load.
std::pair<Run, Run> OneAndAll(const std::vector<std::string>& argv, int runs) {
    Run one, all;
    for (int i = 0; i < runs; ++i) {
        const Run a = RunProgram(argv, true), b = RunProgram(argv, false);
        if (a.wall < one.wall) one = a;
        if (b.wall < all.wall) all = b;
    }
    return {one, all};
}

// Wall and processor seconds for one thread to bring every photo to the pack's picture through
// `decode`; the processor time is the steadier figure on a shared machine.
Run DecodeAll(const std::vector<std::string>& photos,
              const std::function<void(const std::string&, Qimage&)>& decode, int runs) {
    return Best(runs, nullptr, [&] {
        const auto start = Clock::now();
        const double cpu = CpuNow();
        for (const std::string& photo : photos) {
            Qimage picture;
            ImgClear(picture);
            decode(photo, picture);
            ImgToShow(picture);
            ImgFree(picture);
        }
        Run run;
        run.wall = std::chrono::duration<double>(Clock::now() - start).count();
        run.cpu = CpuNow() - cpu;
        return run;
    });
}

void FromBgr(const DecodedImage& image, Qimage& picture) {
    ImgAlloc(picture, image.width, image.height, 24);
    std::memcpy(picture.data, image.pixels.get(), size_t(image.width) * size_t(image.height) * 3);
}

void Vips(const std::string& path, Qimage& picture, bool reduced) {
    DecodedImage image;
    std::string reason;
    if (!ImageDecode(path, reduced ? FitWidth : 0, reduced ? FitHeight : 0, image, reason)) {
        std::fprintf(stderr, "bench_pack: %s: %s\n", path.c_str(), reason.c_str());
        std::exit(1);
    }
    FromBgr(image, picture);
}

void FromPixbuf(GdkPixbuf* pixbuf, Qimage& picture) {
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), step = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    ImgAlloc(picture, w, h, 24);
    uint8_t* dst = picture.data;
    for (int y = 0; y < h; ++y) {
        const guchar* src = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < w; ++x, src += step, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
}

// The same reduced scale ImageDecode takes: halving while the picture stays at least 640 x 480.
void AtReducedScale(GdkPixbufLoader* loader, int width, int height, gpointer) {
    int shrink = 1;
    while (shrink < 8 && width / (2 * shrink) >= FitWidth && height / (2 * shrink) >= FitHeight)
        shrink *= 2;
    gdk_pixbuf_loader_set_size(loader, (width + shrink - 1) / shrink,
                               (height + shrink - 1) / shrink);
}

void Pixbuf(const std::string& path, Qimage& picture, bool reduced) {
    GError* error = nullptr;
    GdkPixbuf* loaded = nullptr;
    GdkPixbufLoader* loader = nullptr;
    if (reduced) {
        gchar* bytes = nullptr;
        gsize size = 0;
        loader = gdk_pixbuf_loader_new();
        g_signal_connect(loader, "size-prepared", G_CALLBACK(AtReducedScale), nullptr);
        if (g_file_get_contents(path.c_str(), &bytes, &size, &error) &&
            gdk_pixbuf_loader_write(loader, reinterpret_cast<guchar*>(bytes), size, &error) &&
            gdk_pixbuf_loader_close(loader, &error))
            loaded = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
        g_free(bytes);
    } else {
        loaded = gdk_pixbuf_new_from_file(path.c_str(), &error);
    }
    if (!loaded) {
        std::fprintf(stderr, "bench_pack: %s: %s\n", path.c_str(), error ? error->message : "?");
        std::exit(1);
    }
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(loaded);
    FromPixbuf(upright, picture);
    g_object_unref(upright);
    g_object_unref(loaded);
    if (loader) g_object_unref(loader);
}

std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-pack-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(1);
    return pattern;
}

// `count` links to the photos, in turn, in a fresh folder.
std::string ManyPhotos(const std::string& under, const std::vector<std::string>& photos,
                       int count) {
    const std::string folder = under + "/many" + std::to_string(count);
    std::filesystem::create_directory(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05d.jpg", i);
        std::filesystem::create_symlink(photos[size_t(i) % photos.size()], folder + name);
    }
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::TrackedFirst);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    glob_t found{};
    glob(Photos, 0, nullptr, &found);
    const std::vector<std::string> photos(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    if (photos.empty()) {
        std::printf("bench_pack: no photos at %s (scripts/install-deps.sh --bench)\n", Photos);
        return 1;
    }
    const std::string vorlapack = std::string(VORLA_BUILD_DIR) + "/tools/vorlapack";
    const std::string work = TempFolder(), copies = work + "/copies", pack = work + "/out.dat";

    std::vector<std::string> mogrify{"/usr/bin/mogrify", "-resize", "640x480!", "-colorspace",
                                     "gray"};
    for (const std::string& photo : photos)
        mogrify.push_back(copies + "/" + std::filesystem::path(photo).filename().string());
    const Run magick = Best(
        runs,
        [&] {
            std::filesystem::remove_all(copies);
            std::filesystem::create_directory(copies);
            for (const std::string& photo : photos)
                std::filesystem::copy_file(
                    photo, copies + "/" + std::filesystem::path(photo).filename().string());
        },
        [&] { return RunProgram(mogrify, false); });
    std::vector<std::string> build{vorlapack, "build", "--quiet", pack};
    build.insert(build.end(), photos.begin(), photos.end());
    const auto [one, all] = OneAndAll(build, runs);

    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("Load average at the start: %.2f on %d processors (a shared machine slows the "
                "runs on all of them)\n",
                load[0], PackDefaultJobs());
    std::printf("%zu photos to 640 x 480 grey       wall s   cpu s   wall vs ImageMagick\n",
                photos.size());
    const auto row = [&](const char* name, const Run& run) {
        std::printf("  %-32s %6.3f  %6.3f   %5.2fx faster\n", name, run.wall, run.cpu,
                    magick.wall / run.wall);
    };
    row("ImageMagick mogrify (baseline)", magick);
    row("vorlapack build, one processor", one);
    const std::string allName =
        "vorlapack build, " + std::to_string(PackDefaultJobs()) + " processors";
    row(allName.c_str(), all);
    std::printf("  all processors vs one: %.2fx faster (target 1.7x); vs ImageMagick: %.2fx "
                "(target 3x)\n",
                one.wall / all.wall, magick.wall / all.wall);

    std::printf("Decoder candidates, one thread, decode + ImgToShow   wall s   cpu s   cpu vs "
                "libvips reduced\n");
    const Run vipsReduced = DecodeAll(
        photos, [](const std::string& p, Qimage& q) { Vips(p, q, true); }, runs);
    const struct {
        const char* name;
        std::function<void(const std::string&, Qimage&)> decode;
    } candidates[] = {
        {"GdkPixbuf, full size", [](const std::string& p, Qimage& q) { Pixbuf(p, q, false); }},
        {"GdkPixbuf, reduced scale", [](const std::string& p, Qimage& q) { Pixbuf(p, q, true); }},
        {"libvips, full size", [](const std::string& p, Qimage& q) { Vips(p, q, false); }},
    };
    const auto candidateRow = [&](const char* name, const Run& run) {
        std::printf("  %-52s %6.3f  %6.3f   %5.2f\n", name, run.wall, run.cpu,
                    run.cpu / vipsReduced.cpu);
    };
    for (const auto& candidate : candidates)
        candidateRow(candidate.name, DecodeAll(photos, candidate.decode, runs));
    candidateRow("libvips, reduced scale (vorlapack)", vipsReduced);

    // Ten times the photos: the start of the program (about 60 ms of loading libvips and its
    // libraries) weighs less, and the scaling over processors shows.
    const std::string tenfold = ManyPhotos(work, photos, int(photos.size()) * 10);
    const std::vector<std::string> buildMany{vorlapack, "build", "--quiet", pack, tenfold};
    const auto [manyOne, manyAll] = OneAndAll(buildMany, runs);
    std::printf("%zu photos (each photo ten times): one processor %.3f s, all %.3f s: %.2fx "
                "faster\n",
                photos.size() * 10, manyOne.wall, manyAll.wall, manyOne.wall / manyAll.wall);

    std::printf("Peak memory of vorlapack build (resident)\n");
    long peak100 = 0;
    for (int count : {100, 1000}) {
        const std::string folder = ManyPhotos(work, photos, count);
        const Run run = RunProgram({vorlapack, "build", "--quiet", pack, folder}, false);
        if (count == 100) peak100 = run.peakKb;
        std::printf("  %4d pictures: %6.1f MB in %5.2f s", count, double(run.peakKb) / 1024,
                    run.wall);
        if (count == 1000)
            std::printf(", %.2fx the peak of 100 (must not grow)",
                        double(run.peakKb) / double(peak100));
        std::printf("\n");
    }
    std::filesystem::remove_all(work);
    return 0;
}
