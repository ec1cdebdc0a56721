// DemoPictures: each picture is a real-valued field over the screen, then stretched to 0..255.
// Periodic fields keep their oscillations at 50 pixels or longer, so a neighbour differs by a
// few values at most; escape-time fractals fold their smooth iteration count through a
// triangle wave instead of a saw, so no band ends in a jump from 255 to 0.
#include "tools/DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Pixels = DemoWidth * DemoHeight;

using Field = std::vector<double>;
using Formula = double (*)(double x, double y); // pixel centre, origin at the screen centre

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

double Lattice(int32_t x, int32_t y, uint32_t seed) {
    return Hash(x, y, seed) / 4294967296.0;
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
        const double angle = Lattice(ix + cx, iy + cy, seed) * 2 * Pi;
        return std::cos(angle) * ox + std::sin(angle) * oy;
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
double SetDistance(std::complex<double> z, std::complex<double> c, double dzStart, double dzAdd,
                   double scale, int limit) {
    std::complex<double> dz = dzStart;
    for (int i = 0; i < limit; ++i) {
        dz = 2.0 * z * dz + dzAdd;
        z = z * z + c;
        const double m = std::abs(z);
        if (m > 1e5) return 0.5 * m * std::log(m) / std::abs(dz) / scale;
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

double RingsChirp(double x, double y) {
    return std::sin((x * x + y * y) * 0.00024);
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

double Mandelbrot(double x, double y) {
    constexpr double scale = 0.0052;
    return EdgeBands(SetDistance(0, {-0.62 + x * scale, y * scale}, 0, 1, scale, 400), 1.6);
}

double MandelbrotValley(double x, double y) {
    constexpr double scale = 0.00006;
    return EdgeBands(SetDistance(0, {-0.7435 + x * scale, 0.1314 + y * scale}, 0, 1, scale, 800),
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

void DemoRender(int index, uint8_t* pixels) {
    if (index < 0 || index >= EntryCount) return;
    Field field(Pixels);
    for (int y = 0; y < DemoHeight; ++y)
        for (int x = 0; x < DemoWidth; ++x)
            field[size_t(y) * DemoWidth + x] =
                Entries[index].formula(x + 0.5 - DemoWidth / 2.0, y + 0.5 - DemoHeight / 2.0);
    const auto [lo, hi] = std::minmax_element(field.begin(), field.end());
    const double low = *lo, span = *hi > *lo ? *hi - *lo : 1.0;
    for (int i = 0; i < Pixels; ++i)
        pixels[i] = uint8_t(std::lround((field[size_t(i)] - low) / span * 255.0));
}
