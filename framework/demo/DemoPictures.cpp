// DemoPictures: each picture is a real-valued field over the frame, then stretched to 0..255.
// Periodic fields keep their oscillations at 50 pixels or longer, so a neighbour differs by a
// few values at most; escape-time fractals fold their smooth iteration count through a
// triangle wave instead of a saw, so no band ends in a jump from 255 to 0.
#include "framework/demo/DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

using Formula = double (*)(double x, double y); // a point of the frame, origin at its centre

// Integer hash of a lattice point: the same on every platform.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The gradient at a lattice point, as its angle's cosine and sine. Every pixel of a cell asks
// for the same four corners, so each thread keeps the gradients it computed, in a table indexed
// by the point's hash: the same numbers, without the trigonometry for each pixel.
struct Gradient {
    int32_t x = 0, y = 0;
    uint32_t seed = 0;
    bool known = false;
    double cos = 0, sin = 0;
};

const Gradient& GradientAt(int32_t x, int32_t y, uint32_t seed) {
    constexpr uint32_t Slots = 4096;
    thread_local std::vector<Gradient> table(Slots);
    const uint32_t hash = Hash(x, y, seed);
    Gradient& gradient = table[hash % Slots];
    if (!gradient.known || gradient.x != x || gradient.y != y || gradient.seed != seed) {
        const double angle = hash / 4294967296.0 * 2 * Pi;
        gradient = {x, y, seed, true, std::cos(angle), std::sin(angle)};
    }
    return gradient;
}

double Fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Gradient noise in about 0..1, with continuous first and second derivatives and none of the
// square lattice look of value noise.
double Noise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = int32_t(fx), iy = int32_t(fy);
    const double dx = x - fx, dy = y - fy;
    auto corner = [&](int32_t cx, int32_t cy, double ox, double oy) {
        const Gradient& gradient = GradientAt(ix + cx, iy + cy, seed);
        return gradient.cos * ox + gradient.sin * oy;
    };
    const double u = Fade(dx), v = Fade(dy);
    const double a = corner(0, 0, dx, dy), b = corner(1, 0, dx - 1, dy);
    const double c = corner(0, 1, dx, dy - 1), d = corner(1, 1, dx - 1, dy - 1);
    return 0.5 + 0.7 * ((a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v);
}

// Fractal noise: octaves of halving size and amplitude.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x, y, seed + uint32_t(o));
        norm += amp;
        amp *= 0.5;
        x = x * 2 + 17.3;
        y = y * 2 - 9.1;
    }
    return sum / norm;
}

// 0 -> 0, 0.5 -> 1, 1 -> 0, repeating: a fold without a jump.
double Triangle(double t) {
    const double f = t - std::floor(t);
    return f < 0.5 ? 2 * f : 2 - 2 * f;
}

// Escape-time fractal z -> z^2 + c seen through the distance estimate: the distance from the
// point to the set, in pixels of `scale` units. Inside (no escape) it is 0. `dz` starts at 1
// for a Julia set (derivative by z) and 0 for the Mandelbrot set (by c, which adds 1 a step).
//
// The products are written out: for finite numbers they are what std::complex gives, without
// its call for the cases of infinities, and the escape is looked for through the squared
// magnitude, whose root is taken only near the bound. The same numbers, many times faster.
double SetDistance(std::complex<double> z0, std::complex<double> c, double dzStart, double dzAdd,
                   double scale, int limit) {
    double zr = z0.real(), zi = z0.imag(), dr = dzStart, di = 0;
    const double cr = c.real(), ci = c.imag();
    for (int i = 0; i < limit; ++i) {
        const double tr = 2.0 * zr, ti = 2.0 * zi; // 2z
        const double ndr = tr * dr - ti * di + dzAdd, ndi = tr * di + ti * dr;
        dr = ndr, di = ndi;
        const double nzr = zr * zr - zi * zi + cr, nzi = zr * zi + zi * zr + ci;
        zr = nzr, zi = nzi;
        // |z| > 1e5 needs |z|^2 above 1e10 by far more than rounding can move it.
        if (zr * zr + zi * zi > 0.99e10) {
            const double m = std::abs(std::complex<double>(zr, zi));
            if (m > 1e5)
                return 0.5 * m * std::log(m) / std::abs(std::complex<double>(dr, di)) / scale;
        }
    }
    return 0;
}

// Bands parallel to the set's edge, widening with distance; the set and the pixel next to it
// stay at 0, so the fold starts without a jump.
double EdgeBands(double pixels, double period) {
    return pixels <= 1 ? 0 : Triangle(std::log(pixels) / period);
}

double Plasma(double x, double y) {
    return std::sin(x * 0.031) + std::sin(y * 0.043 + 1.1) + std::sin((x + y) * 0.022) +
           std::sin(std::hypot(x + 90, y - 60) * 0.037);
}

double PlasmaSwirl(double x, double y) {
    const double r = std::hypot(x, y), a = std::atan2(y, x);
    const double wx = x + 40 * std::sin(y * 0.013), wy = y + 40 * std::cos(x * 0.011);
    return std::sin(wx * 0.027) * std::cos(wy * 0.029) + std::sin(r * 0.021 + a);
}

double FractalNoise(double x, double y) {
    return Fbm(x / 170.0, y / 170.0, 6, 11);
}

double Turbulence(double x, double y) {
    double sum = 0, amp = 1, fx = x / 220.0, fy = y / 220.0;
    for (int o = 0; o < 5; ++o, amp *= 0.5, fx *= 2, fy *= 2)
        sum += amp * std::fabs(Noise(fx, fy, 23 + uint32_t(o)) * 2 - 1);
    return -sum; // the creases become bright ridges
}

double WarpedNoise(double x, double y) {
    const double px = x / 260.0, py = y / 260.0;
    const double qx = Fbm(px, py, 4, 31), qy = Fbm(px + 5.2, py + 1.3, 4, 37);
    return Fbm(px + 2.5 * qx, py + 2.5 * qy, 5, 41);
}

double Marble(double x, double y) {
    return std::sin(x * 0.028 + y * 0.012 + 9.0 * Fbm(x / 180.0, y / 180.0, 3, 53));
}

double RingsTwo(double x, double y) {
    return std::cos(std::hypot(x + 110, y + 20) * 0.11) +
           std::cos(std::hypot(x - 110, y - 20) * 0.11);
}

double RingsThree(double x, double y) {
    return std::cos(std::hypot(x, y + 150) * 0.09) + std::cos(std::hypot(x - 170, y - 90) * 0.09) +
           std::cos(std::hypot(x + 170, y - 90) * 0.09);
}

// Rings that narrow towards the frame's corners (a radius of 400). Beyond, where a picture of
// another shape reaches, they narrow no further: they widen over the next 100 until they settle
// into an even tone, so that no band there is steeper than at the corners.
double RingsChirp(double x, double y) {
    constexpr double Rate = 0.00024, Edge = 400, Settle = 100;
    const double squared = x * x + y * y;
    if (squared <= Edge * Edge) return std::sin(squared * Rate);
    const double beyond = std::min(std::sqrt(squared) - Edge, Settle);
    return std::sin(Edge * Edge * Rate +
                    2 * Edge * Rate * (beyond - beyond * beyond / (2 * Settle)));
}

double Spiral(double x, double y) {
    const double r = std::hypot(x, y) + 1, a = std::atan2(y, x);
    return std::sin(3 * a + r * 0.06);
}

double LogSpiral(double x, double y) {
    const double r = std::hypot(x, y) + 24, a = std::atan2(y, x);
    return std::sin(5 * a - 7 * std::log(r)) * 0.8 + std::cos(r * 0.02) * 0.2;
}

double Tunnel(double x, double y) {
    const double r = std::hypot(x, y) + 30, a = std::atan2(y, x);
    return std::sin(4 * a + 2200.0 / r) + 0.5 * std::cos(1500.0 / r);
}

// Two gratings at slightly different angles: where they fall out of step they cancel, which is
// the slow beat. A sum, not a product: a product doubles the frequency, and the stripes of 20
// pixels it gave jumped by more than 16 values between neighbours.
double MoireLines(double x, double y) {
    const double a = 0.12, b = 0.45;
    return std::cos((x * std::cos(a) + y * std::sin(a)) * 0.07) +
           std::cos((x * std::cos(b) + y * std::sin(b)) * 0.07);
}

double MoireCircles(double x, double y) {
    return std::cos(std::hypot(x - 40, y) * 0.09) + std::cos(std::hypot(x + 40, y) * 0.09);
}

// The Mandelbrot set's distance from `c`, 0 inside. Points of its main cardioid and of the
// disc of period 2 never escape: they are known without the loop, which would run to its limit
// for each of them.
double MandelbrotDistance(std::complex<double> c, double scale, int limit) {
    const double x = c.real(), y = c.imag(), q = (x - 0.25) * (x - 0.25) + y * y;
    if (q * (q + (x - 0.25)) < 0.25 * y * y || (x + 1) * (x + 1) + y * y < 0.0625) return 0;
    return SetDistance(0, c, 0, 1, scale, limit);
}

double Mandelbrot(double x, double y) {
    constexpr double scale = 0.0052;
    return EdgeBands(MandelbrotDistance({-0.62 + x * scale, y * scale}, scale, 400), 1.6);
}

double MandelbrotValley(double x, double y) {
    constexpr double scale = 0.00006;
    return EdgeBands(MandelbrotDistance({-0.7435 + x * scale, 0.1314 + y * scale}, scale, 800),
                     1.2);
}

double Julia(double x, double y) {
    constexpr double scale = 0.0047;
    return EdgeBands(SetDistance({x * scale, y * scale}, {-0.8, 0.156}, 1, 0, scale, 400), 2.0);
}

double JuliaSpiral(double x, double y) {
    constexpr double scale = 0.0042;
    // A dust of small spirals: wide bands, or the many edges crowd the bands into flicker.
    return EdgeBands(SetDistance({x * scale, y * scale}, {0.285, 0.01}, 1, 0, scale, 400), 4.0);
}

// Where the pixels of a picture lie in the formulas' frame: magnified by the smaller ratio of
// the sizes, never shrunk, centred.
struct Frame {
    Frame(int32_t width, int32_t height)
        : scale(std::max(1.0, std::min(double(width) / DemoWidth, double(height) / DemoHeight))),
          centreX(width / 2.0), centreY(height / 2.0) {}
    // The centre of pixel column `x` (row `y`).
    double X(int32_t x) const { return (x + 0.5 - centreX) / scale; }
    double Y(int32_t y) const { return (y + 0.5 - centreY) / scale; }

    const double scale; // pixels per unit of the frame
    const double centreX, centreY;
};

// Runs work(thread, row) for rows 0..rows-1 on the drawing's threads, which take every n-th
// row, so that the costly parts of a picture are shared out too. False when stopped.
template <class Work> bool OnThreads(const DemoDrawing& drawing, int32_t rows, Work work) {
    const unsigned count = std::max(1u, drawing.threads);
    const auto stopped = [&] { return drawing.stopped && drawing.stopped(); };
    const auto rowsOf = [&](unsigned thread) {
        for (int32_t row = int32_t(thread); row < rows && !stopped(); row += int32_t(count))
            work(thread, row);
    };
    std::vector<std::thread> helpers;
    for (unsigned thread = 1; thread < count; ++thread)
        helpers.emplace_back(rowsOf, thread);
    rowsOf(0);
    for (std::thread& helper : helpers)
        helper.join();
    return !stopped();
}

struct DemoEntry {
    const char* name;
    Formula formula;
};

constexpr DemoEntry Entries[] = {
    {"plasma", Plasma},
    {"plasma-swirl", PlasmaSwirl},
    {"fractal-noise", FractalNoise},
    {"turbulence", Turbulence},
    {"warped-noise", WarpedNoise},
    {"marble", Marble},
    {"rings-two", RingsTwo},
    {"rings-three", RingsThree},
    {"rings-chirp", RingsChirp},
    {"spiral", Spiral},
    {"log-spiral", LogSpiral},
    {"tunnel", Tunnel},
    {"moire-lines", MoireLines},
    {"moire-circles", MoireCircles},
    {"mandelbrot", Mandelbrot},
    {"mandelbrot-valley", MandelbrotValley},
    {"julia", Julia},
    {"julia-spiral", JuliaSpiral},
};

constexpr int EntryCount = int(sizeof Entries / sizeof Entries[0]);

} // namespace

int DemoPictureCount() {
    return EntryCount;
}

const char* DemoPictureName(int index) {
    return index >= 0 && index < EntryCount ? Entries[index].name : "";
}

bool DemoDraw(int index, int32_t width, int32_t height, uint8_t* pixels,
              const DemoDrawing& drawing) {
    if (index < 0 || index >= EntryCount || width < 1 || height < 1) return false;
    const Formula formula = Entries[index].formula;
    const Frame frame(width, height);
    // The range is looked for over the picture and the whole frame, whichever reaches further
    // (a picture narrower than the frame takes the frame's range, so that its bands are never
    // steeper than the frame's there), at about the frame's own density: on every row and
    // column at 640 x 480 and below, on every second of them at twice the size, and so on.
    const int32_t step = std::max(1, int32_t(frame.scale));
    const int32_t left =
        std::min(0, int32_t(std::floor(frame.centreX - DemoWidth / 2.0 * frame.scale)));
    const int32_t top =
        std::min(0, int32_t(std::floor(frame.centreY - DemoHeight / 2.0 * frame.scale)));
    const int32_t right =
        std::max(width, int32_t(std::ceil(frame.centreX + DemoWidth / 2.0 * frame.scale)));
    const int32_t bottom =
        std::max(height, int32_t(std::ceil(frame.centreY + DemoHeight / 2.0 * frame.scale)));
    std::vector<std::pair<double, double>> ranges(
        std::max(1u, drawing.threads),
        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    const int32_t rangeRows = (bottom - top + step - 1) / step;
    bool whole = OnThreads(drawing, rangeRows, [&](unsigned thread, int32_t row) {
        auto& [low, high] = ranges[thread];
        const double y = frame.Y(top + row * step);
        for (int32_t x = left; x < right; x += step) {
            const double value = formula(frame.X(x), y);
            low = std::min(low, value);
            high = std::max(high, value);
        }
    });
    double low = ranges[0].first, high = ranges[0].second;
    for (const auto& [l, h] : ranges)
        low = std::min(low, l), high = std::max(high, h);
    const double span = high > low ? high - low : 1.0;
    // Between the points looked at, a value may pass the range by a little: it is held at the
    // end, which keeps the bands smooth.
    whole = whole && OnThreads(drawing, height, [&](unsigned, int32_t row) {
                uint8_t* out = pixels + size_t(row) * size_t(width);
                const double y = frame.Y(row);
                for (int32_t x = 0; x < width; ++x) {
                    const double share = (formula(frame.X(x), y) - low) / span;
                    out[x] = uint8_t(std::lround(std::clamp(share, 0.0, 1.0) * 255.0));
                }
            });
    return whole;
}
