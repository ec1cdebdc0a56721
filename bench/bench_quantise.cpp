// Quantiser benchmark: our reduction to 256 colours (plain, noise dither, error diffusion) side by
// side with libimagequant at its defaults and ImageMagick's "-colors 256" with and without
// dithering, on real photographs brought to 1024 x 768.
//
//   bench_quantise [--ours] [photo.jpg ...]
//
// --ours measures only our own reduction (quick, for work on it).
// Without arguments it uses photographs of Debian's mate-backgrounds package (install with
// scripts/install-deps.sh --bench). For each photo and method it prints milliseconds (best of
// several runs), megapixels per second and PSNR in dB against the original, and the speed of our
// plain mapping as a ratio against libimagequant measured in the same run. ImageMagick runs as a
// separate process on a PPM file, so its time includes process start and file input and output;
// the time of a plain "convert in.ppm out.ppm" is shown beside it for that reason.
//
// libimagequant and ImageMagick use OpenMP, whose idle threads spin and count as processor time.
// Our reduction runs on one thread, so unless OMP_NUM_THREADS is set the benchmark restarts
// itself with OMP_NUM_THREADS=1 (ImageMagick inherits it): every side then does its work on one
// core, and processor time compares the work done.
#include "framework/image/PalOpt.h"

#include <libimagequant.h>
#include <stb_image.h>
#include <stb_image_resize.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int OurRuns = 7, LiqRuns = 3, MagickRuns = 2;

const char* const DefaultPhotos[] = {
    "/usr/share/backgrounds/mate/nature/Dune.jpg",
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Storm.jpg",
    "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
};

// The machine is shared: besides wall time every figure has the processor time, in-process over
// all threads (libimagequant and ImageMagick use OpenMP), and for ImageMagick the child's.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double WallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Result {
    double ms = 1e30;  // wall
    double cpu = 1e30; // processor
    double psnr = 0;
};

struct Stopwatch {
    double wall = WallMs(), cpu = CpuMs();
    // Keeps the best run of each measure.
    void Stop(Result& r) const {
        r.ms = std::min(r.ms, WallMs() - wall);
        r.cpu = std::min(r.cpu, CpuMs() - cpu);
    }
};

// RGB, 3 bytes per pixel, Width x Height.
using Rgb = std::vector<uint8_t>;

// Decodes a photo, crops its centre to 4:3 and resamples it to Width x Height.
bool LoadPhoto(const std::string& path, Rgb& out) {
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!pixels) return false;
    int cw = w, ch = h;
    if (w * 3 > h * 4)
        cw = h * 4 / 3;
    else
        ch = w * 3 / 4;
    const uint8_t* crop = pixels + (static_cast<size_t>((h - ch) / 2) * w + (w - cw) / 2) * 3;
    out.resize(static_cast<size_t>(Width) * Height * 3);
    const int ok = stbir_resize_uint8(crop, cw, ch, w * 3, out.data(), Width, Height, Width * 3, 3);
    stbi_image_free(pixels);
    return ok != 0;
}

double Psnr(const Rgb& a, const Rgb& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// --- ours ---

void ToQimage(const Rgb& rgb, Qimage& img) {
    ImgAlloc(img, Width, Height, 24);
    for (size_t i = 0, n = static_cast<size_t>(Width) * Height; i < n; ++i) {
        img.data[3 * i] = rgb[3 * i + 2];
        img.data[3 * i + 1] = rgb[3 * i + 1];
        img.data[3 * i + 2] = rgb[3 * i];
    }
}

Rgb FromIndexed(const Qimage& img) {
    Rgb out(static_cast<size_t>(img.width) * img.height * 3);
    for (size_t i = 0; i < out.size() / 3; ++i) {
        const uint8_t* e = img.palette[img.data[i]];
        out[3 * i] = e[2];
        out[3 * i + 1] = e[1];
        out[3 * i + 2] = e[0];
    }
    return out;
}

Result RunOurs(const Rgb& photo, int32_t mapping) {
    Result res;
    Qimage src, dst;
    ImgClear(src);
    ImgClear(dst);
    for (int run = 0; run < OurRuns; ++run) {
        ToQimage(photo, src); // error diffusion writes into its source: start afresh each run
        const Stopwatch t;
        ImgReduce(src, dst, mapping);
        t.Stop(res);
    }
    res.psnr = Psnr(photo, FromIndexed(dst));
    ImgFree(src);
    ImgFree(dst);
    return res;
}

// Time of each step of one plain reduction, best of several runs.
void OurSteps(const Rgb& photo, Result& count, Result& build, Result& map) {
    Qimage src, dst;
    ImgClear(src);
    ImgClear(dst);
    ToQimage(photo, src);
    auto work = std::make_unique<QreduceWork>();
    for (int run = 0; run < OurRuns; ++run) {
        const Stopwatch t1;
        ReduceClear(*work);
        ReduceHistogram(*work, src);
        t1.Stop(count);
        const Stopwatch t2;
        ReduceBuildPalette(*work, 256);
        t2.Stop(build);
        const Stopwatch t3;
        ReduceMap(*work, src, dst, ReducePlain);
        t3.Stop(map);
    }
    ImgFree(src);
    ImgFree(dst);
}

// --- libimagequant, default settings (its remapping dithers at level 1.0 by default) ---

Result RunLiq(const Rgb& photo) {
    Result res;
    std::vector<uint8_t> rgba(static_cast<size_t>(Width) * Height * 4);
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
        std::memcpy(&rgba[4 * i], &photo[3 * i], 3);
        rgba[4 * i + 3] = 255;
    }
    std::vector<uint8_t> indices(static_cast<size_t>(Width) * Height);
    Rgb out(photo.size());
    for (int run = 0; run < LiqRuns; ++run) {
        const Stopwatch t;
        liq_attr* attr = liq_attr_create();
        liq_image* image = liq_image_create_rgba(attr, rgba.data(), Width, Height, 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
            std::fprintf(stderr, "libimagequant failed\n");
            std::exit(1);
        }
        liq_write_remapped_image(result, image, indices.data(), indices.size());
        const liq_palette* pal = liq_get_palette(result);
        t.Stop(res);
        for (size_t i = 0; i < indices.size(); ++i) {
            const liq_color& c = pal->entries[indices[i]];
            out[3 * i] = c.r;
            out[3 * i + 1] = c.g;
            out[3 * i + 2] = c.b;
        }
        liq_result_destroy(result);
        liq_image_destroy(image);
        liq_attr_destroy(attr);
    }
    res.psnr = Psnr(photo, out);
    return res;
}

// --- ImageMagick, as a separate process ---

bool WritePpm(const std::string& path, const Rgb& rgb) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << Width << " " << Height << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(f);
}

bool ReadPpm(const std::string& path, Rgb& rgb) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    f >> magic >> w >> h >> maxval;
    f.get();
    if (magic != "P6" || w != Width || h != Height || maxval != 255) return false;
    rgb.resize(static_cast<size_t>(w) * h * 3);
    f.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(f);
}

// Runs a program with the given arguments (no shell) and waits for it; true on exit code 0.
// cpuMs receives the child's user and system time.
bool Run(const std::vector<std::string>& args, double& cpuMs) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid) return false;
    cpuMs = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
            (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Result RunMagick(const Rgb& photo, const std::string& in, const std::string& out,
                 const std::vector<std::string>& options) {
    Result res;
    std::vector<std::string> args = {"convert", in};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(out);
    for (int run = 0; run < MagickRuns; ++run) {
        const double start = WallMs();
        double cpu = 0;
        if (!Run(args, cpu)) {
            std::fprintf(stderr, "convert failed\n");
            std::exit(1);
        }
        res.ms = std::min(res.ms, WallMs() - start);
        res.cpu = std::min(res.cpu, cpu);
    }
    Rgb result;
    if (!ReadPpm(out, result)) {
        std::fprintf(stderr, "cannot read %s\n", out.c_str());
        std::exit(1);
    }
    res.psnr = Psnr(photo, result);
    return res;
}

// Megapixels per second are by processor time.
void Row(const char* method, const Result& r) {
    const double mps = Width * Height / 1e6 / (r.cpu / 1000.0);
    std::printf("  %-34s %9.2f %9.2f %9.2f %7.2f\n", method, r.ms, r.cpu, mps, r.psnr);
}

void Header() {
    std::printf("  %-34s %9s %9s %9s %7s\n", "method", "wall ms", "cpu ms", "MP/s cpu", "dB");
}

void Steps(const Result& count, const Result& build, const Result& map) {
    std::printf("  ours, plain, by step (cpu ms): count %.2f, palette %.2f, map %.2f\n", count.cpu,
                build.cpu, map.cpu);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("OMP_NUM_THREADS")) {
        setenv("OMP_NUM_THREADS", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    std::vector<std::string> photos;
    bool oursOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ours") == 0)
            oursOnly = true;
        else
            photos.push_back(argv[i]);
    }
    if (photos.empty()) photos.assign(std::begin(DefaultPhotos), std::end(DefaultPhotos));

    char dirTemplate[] = "/tmp/bench_quantise.XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string in = std::string(dir) + "/in.ppm", out = std::string(dir) + "/out.ppm";

    std::printf("Quantising %dx%d photographs to 256 colours (best of %d/%d/%d runs, "
                "OMP_NUM_THREADS=%s)\n",
                Width, Height, OurRuns, LiqRuns, MagickRuns, std::getenv("OMP_NUM_THREADS"));
    double worstRatio = 1e30;
    for (const std::string& path : photos) {
        Rgb photo;
        if (!LoadPhoto(path, photo)) {
            std::fprintf(stderr, "cannot load %s\n", path.c_str());
            return 1;
        }
        std::printf("\n%s\n", BaseName(path).c_str());
        const Result plain = RunOurs(photo, ReducePlain);
        const Result noise = RunOurs(photo, ReduceNoise);
        const Result diffusion = RunOurs(photo, ReduceDiffusion);
        Result count, build, map;
        OurSteps(photo, count, build, map);
        if (oursOnly) {
            Header();
            Row("ours, plain", plain);
            Row("ours, noise dither", noise);
            Row("ours, error diffusion", diffusion);
            Steps(count, build, map);
            continue;
        }
        const Result liq = RunLiq(photo);
        WritePpm(in, photo);
        const Result magickDither = RunMagick(photo, in, out, {"-colors", "256"});
        const Result magickPlain = RunMagick(photo, in, out, {"+dither", "-colors", "256"});
        const Result magickCopy = RunMagick(photo, in, out, {});
        Header();
        Row("ours, plain", plain);
        Row("ours, noise dither", noise);
        Row("ours, error diffusion", diffusion);
        Row("libimagequant (defaults)", liq);
        Row("ImageMagick -colors 256", magickDither);
        Row("ImageMagick +dither -colors 256", magickPlain);
        Row("ImageMagick copy only (overhead)", magickCopy);
        Steps(count, build, map);
        const double ratio = liq.cpu / plain.cpu;
        worstRatio = std::min(worstRatio, ratio);
        std::printf("  speed against libimagequant (cpu; wall): plain %.1fx; %.1fx, noise %.1fx; "
                    "%.1fx, diffusion %.1fx; %.1fx\n",
                    ratio, liq.ms / plain.ms, liq.cpu / noise.cpu, liq.ms / noise.ms,
                    liq.cpu / diffusion.cpu, liq.ms / diffusion.ms);
    }
    if (!oursOnly)
        std::printf(
            "\nWorst ratio of our plain mapping against libimagequant (cpu): %.1fx (target 10x)\n",
            worstRatio);
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return 0;
}
