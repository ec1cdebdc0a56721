// Colour reduction, first half: counting pixels into colour cells and building the palette by
// box splitting.
#include "framework/image/PalOpt.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t Cell(int32_t r, int32_t g, int32_t b) {
    return r + 64 * g + 4096 * b;
}

// A fresh cell holds -1; each pixel adds one, and a full cell stays full.
inline void CountPixel(int32_t& cell) {
    if (cell != ReduceSaturated) ++cell;
}

void HistogramColour(QreduceWork& work, const uint8_t* p, int64_t pixels, int32_t step) {
    int32_t* cells = work.cells;
    // One four-byte load per pixel; the last pixel is read bytewise so as not to read past it.
    for (int64_t i = 0; i + 1 < pixels; ++i, p += step) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        CountPixel(cells[ReduceCellOfPixel(v)]);
    }
    if (pixels > 0) CountPixel(cells[ReduceCellOfPixel(p[0] | p[1] << 8 | p[2] << 16)]);
}

// 15 and 16 bits: five-bit channels count at twice their value, a six-bit green at its own.
void HistogramWord(QreduceWork& work, const uint8_t* p, int64_t pixels, bool sixBitGreen) {
    int32_t* cells = work.cells;
    const int32_t redShift = sixBitGreen ? 11 : 10;
    for (int64_t i = 0; i < pixels; ++i, p += 2) {
        const int32_t w = p[0] | p[1] << 8;
        const int32_t b = (w & 31) * 2;
        const int32_t g = sixBitGreen ? (w >> 5) & 63 : ((w >> 5) & 31) * 2;
        const int32_t r = ((w >> redShift) & 31) * 2;
        CountPixel(cells[Cell(r, g, b)]);
    }
}

void HistogramIndexed(QreduceWork& work, const Qimage& source, int64_t pixels) {
    int64_t counts[256] = {};
    for (int64_t i = 0; i < pixels; ++i)
        ++counts[source.data[i]];
    for (int32_t i = 0; i < 256; ++i) {
        if (counts[i] <= 0) continue;
        const uint8_t* e = source.palette[i];
        int32_t& cell = work.cells[Cell(e[2] >> 2, e[1] >> 2, e[0] >> 2)];
        const int64_t sum = cell + counts[i];
        cell = sum > ReduceSaturated ? ReduceSaturated : static_cast<int32_t>(sum);
    }
}

// round(num / den) with halves to even; num >= 0, den > 0.
int64_t RoundDiv(int64_t num, int64_t den) {
    int64_t q = num / den;
    const int64_t twice = 2 * (num - q * den);
    if (twice > den || (twice == den && (q & 1))) ++q;
    return q;
}

// weight x (mean - level) squared x channel weight, formed exactly and handed over as a double.
double Term(int64_t weight, int32_t deviation, int32_t channelWeight) {
    const __int128 t = static_cast<__int128>(weight) * (deviation * deviation) * channelWeight;
    return static_cast<double>(t);
}

// Occupied cells as bits: row g + 64 b, bit r. Box passes visit only the set bits, and a photo
// occupies a small part of the 262144 cells.
struct Occupancy {
    uint64_t rows[64 * 64];
};

int32_t BuildOccupancy(const QreduceWork& work, Occupancy& occ) {
    int32_t distinct = 0;
    for (int32_t row = 0; row < 64 * 64; ++row) {
        const int32_t* cells = work.cells + 64 * row;
        uint64_t bits = 0;
        for (int32_t r = 0; r < 64; ++r)
            bits |= static_cast<uint64_t>(cells[r] != -1) << r;
        occ.rows[row] = bits;
        distinct += __builtin_popcountll(bits);
    }
    return distinct;
}

// A level range clipped to the table. Splitting never moves a bound outside 0..63 for the boxes
// it can choose, but the loops must not rely on that: levels outside the table hold nothing.
inline int32_t First(int32_t lo) {
    return std::max(lo, 0);
}
inline int32_t Last(int32_t hi) {
    return std::min(hi, ReduceLevels - 1);
}

// Bits lo..hi of a row; none when the range runs backwards.
inline uint64_t RangeBits(int32_t lo, int32_t hi) {
    lo = First(lo);
    hi = Last(hi);
    if (lo > hi) return 0;
    const uint64_t upTo = hi >= 63 ? ~0ULL : (2ULL << hi) - 1;
    return upTo & ~((1ULL << lo) - 1);
}

// Calls visit(r, g, b, value) for every occupied cell inside the box's ranges.
template <class Visit>
void ForOccupied(const QreduceWork& work, const Occupancy& occ, const Qbox& box, Visit visit) {
    const uint64_t range = RangeBits(box.rLo, box.rHi);
    if (!range) return;
    for (int32_t b = First(box.bLo); b <= Last(box.bHi); ++b) {
        for (int32_t g = First(box.gLo); g <= Last(box.gHi); ++g) {
            uint64_t bits = occ.rows[g + 64 * b] & range;
            const int32_t* row = work.cells + Cell(0, g, b);
            while (bits) {
                const int32_t r = __builtin_ctzll(bits);
                bits &= bits - 1;
                visit(r, g, b, row[r]);
            }
        }
    }
}

// Per-level sums over the occupied cells of a box: counts (pixels) and weights (pixels - 1).
struct SliceSums {
    int64_t count[3][64];
    int64_t weight[3][64];
};

void SumSlices(const QreduceWork& work, const Occupancy& occ, const Qbox& box, SliceSums& s) {
    std::memset(&s, 0, sizeof s);
    ForOccupied(work, occ, box, [&s](int32_t r, int32_t g, int32_t b, int64_t value) {
        const int64_t c = value + 1;
        s.count[0][r] += c;
        s.count[1][g] += c;
        s.count[2][b] += c;
        s.weight[0][r] += value;
        s.weight[1][g] += value;
        s.weight[2][b] += value;
    });
}

// Narrows [lo, hi] to the levels whose slice holds an occupied cell; kept when there is none.
void Narrow(const int64_t* count, int32_t& lo, int32_t& hi) {
    int32_t a = First(lo), z = Last(hi);
    while (a <= hi && a < ReduceLevels && count[a] == 0)
        ++a;
    while (z >= lo && z >= 0 && count[z] == 0)
        --z;
    if (a <= z) {
        lo = a;
        hi = z;
    }
}

// Mean, variance and split level of one channel from its slice sums.
void ChannelStats(const SliceSums& s, int32_t ch, int32_t lo, int32_t hi, int32_t channelWeight,
                  double& var, int32_t& split) {
    int64_t total = 0, moment = 0;
    for (int32_t v = First(lo); v <= Last(hi); ++v) {
        total += s.count[ch][v];
        moment += s.count[ch][v] * v;
    }
    const int32_t mean = total > 0 ? static_cast<int32_t>(RoundDiv(moment, total)) : 0;
    var = 0.0;
    for (int32_t v = First(lo); v <= Last(hi); ++v)
        var += Term(s.weight[ch][v], mean - v, channelWeight);
    // The last level at which the running sum has not yet passed half the variance.
    split = lo;
    double run = 0.0;
    for (int32_t v = lo; v < hi; ++v) {
        const int64_t weight = v >= 0 && v < ReduceLevels ? s.weight[ch][v] : 0;
        run += Term(weight, mean - v, channelWeight);
        if (run > var * 0.5) break;
        split = v;
    }
}

// Shrinks the box to its occupied cells, then computes extents, spread, variances and splits.
void Shrink(const QreduceWork& work, const Occupancy& occ, Qbox& box) {
    SliceSums s;
    SumSlices(work, occ, box, s);
    // Every occupied cell lies inside the tight bounds, so narrowing each channel from the same
    // sums gives the same box as narrowing red, then green within it, then blue.
    Narrow(s.count[0], box.rLo, box.rHi);
    Narrow(s.count[1], box.gLo, box.gHi);
    Narrow(s.count[2], box.bLo, box.bHi);
    box.rExtent = box.rHi - box.rLo;
    box.gExtent = box.gHi - box.gLo;
    box.bExtent = box.bHi - box.bLo;
    box.spread = box.rExtent * box.rExtent * ReduceWeightRed +
                 box.gExtent * box.gExtent * ReduceWeightGreen +
                 box.bExtent * box.bExtent * ReduceWeightBlue;
    ChannelStats(s, 0, box.rLo, box.rHi, ReduceWeightRed, box.rVar, box.rSplit);
    ChannelStats(s, 1, box.gLo, box.gHi, ReduceWeightGreen, box.gVar, box.gSplit);
    ChannelStats(s, 2, box.bLo, box.bHi, ReduceWeightBlue, box.bVar, box.bSplit);
}

// The box and channel with the largest variance among boxes with a non-zero spread; strict
// comparisons keep the earlier box and red before green before blue. False when none qualifies.
bool ChooseBox(const QreduceWork& work, int32_t& chosen, int32_t& channel) {
    double best = -1.0;
    chosen = -1;
    for (int32_t i = 0; i < work.boxCount; ++i) {
        const Qbox& box = work.boxes[i];
        if (box.spread <= 0) continue;
        const double var[3] = {box.rVar, box.gVar, box.bVar};
        for (int32_t ch = 0; ch < 3; ++ch) {
            if (var[ch] > best) {
                best = var[ch];
                chosen = i;
                channel = ch;
            }
        }
    }
    return chosen >= 0;
}

void SplitBoxes(QreduceWork& work, const Occupancy& occ) {
    work.boxCount = 1;
    Qbox& all = work.boxes[0];
    std::memset(&all, 0, sizeof all);
    all.rHi = all.gHi = all.bHi = ReduceLevels - 1;
    Shrink(work, occ, all);
    while (work.boxCount < work.target) {
        int32_t c, ch;
        if (!ChooseBox(work, c, ch)) break;
        const int32_t m = work.boxCount++;
        Qbox& old = work.boxes[c];
        Qbox& box = work.boxes[m];
        box = old;
        switch (ch) {
        case 0:
            old.rHi = old.rSplit;
            box.rLo = old.rSplit + 1;
            break;
        case 1:
            old.gHi = old.gSplit;
            box.gLo = old.gSplit + 1;
            break;
        default:
            old.bHi = old.bSplit;
            box.bLo = old.bSplit + 1;
            break;
        }
        Shrink(work, occ, old);
        Shrink(work, occ, box);
    }
}

// The entry nearest to black, which is to move to index 0.
int32_t Darkest(const QreduceWork& work) {
    QnearestIndex index;
    ReduceNearestIndex(work, index);
    return ReduceNearest(index, 0, 0, 0);
}

// Each box's count-weighted mean of 4 x level, truncated and put through LevelMap, becomes its
// entry. Then the darkest entry moves to index 0 (entries 0 and k exchange), and every cell inside
// a box, occupied or not, takes the box's final index.
void BoxColours(QreduceWork& work, const Occupancy& occ) {
    for (int32_t i = 0; i < work.boxCount; ++i) {
        int64_t total = 0, sum[3] = {0, 0, 0};
        ForOccupied(work, occ, work.boxes[i], [&](int32_t r, int32_t g, int32_t b, int64_t value) {
            const int64_t c = value + 1;
            total += c;
            sum[0] += c * r;
            sum[1] += c * g;
            sum[2] += c * b;
        });
        uint8_t* entry = work.palette[i];
        for (int32_t ch = 0; ch < 3; ++ch) {
            const int64_t level4 = total > 0 ? 4 * sum[ch] / total : 0;
            entry[2 - ch] = static_cast<uint8_t>(work.levelMap[level4]);
        }
    }
    const int32_t k = Darkest(work);
    std::swap_ranges(work.palette[0], work.palette[0] + 3, work.palette[k]);
    for (int32_t i = 0; i < work.boxCount; ++i) {
        const Qbox& box = work.boxes[i];
        const int32_t index = i == 0 ? k : (i == k ? 0 : i);
        for (int32_t b = First(box.bLo); b <= Last(box.bHi); ++b)
            for (int32_t g = First(box.gLo); g <= Last(box.gHi); ++g) {
                int32_t* row = work.cells + Cell(0, g, b);
                for (int32_t r = First(box.rLo); r <= Last(box.rHi); ++r)
                    row[r] = index;
            }
    }
}

// At most `target` occupied cells: one entry per cell, in cell order; then the darkest entry
// moves to index 0, and the two cells concerned follow it.
void EntryPerCell(QreduceWork& work, const Occupancy& occ) {
    int32_t cellOf[256];
    int32_t next = 0;
    for (int32_t row = 0; row < 64 * 64; ++row) {
        for (uint64_t bits = occ.rows[row]; bits; bits &= bits - 1) {
            const int32_t c = 64 * row + __builtin_ctzll(bits);
            uint8_t* entry = work.palette[next];
            entry[0] = static_cast<uint8_t>(work.levelMap[4 * (c >> 12)]);
            entry[1] = static_cast<uint8_t>(work.levelMap[4 * ((c >> 6) & 63)]);
            entry[2] = static_cast<uint8_t>(work.levelMap[4 * (c & 63)]);
            cellOf[next] = c;
            work.cells[c] = next++;
        }
    }
    const int32_t k = Darkest(work);
    if (k == 0) return;
    std::swap_ranges(work.palette[0], work.palette[0] + 3, work.palette[k]);
    if (k < next) {
        work.cells[cellOf[0]] = k;
        work.cells[cellOf[k]] = 0;
    }
}

} // namespace

void ReduceClear(QreduceWork& work) {
    std::fill(std::begin(work.cells), std::end(work.cells), -1);
    work.distinct = 0;
}

void ReduceHistogram(QreduceWork& work, const Qimage& source) {
    if (!source.data || source.width <= 0 || source.height <= 0) return;
    const int64_t pixels = static_cast<int64_t>(source.width) * source.height;
    switch (source.bitsPerPixel) {
    case 8:
        HistogramIndexed(work, source, pixels);
        break;
    case 15:
    case 16:
        HistogramWord(work, source.data, pixels, source.bitsPerPixel == 16);
        break;
    case 24:
    case 32:
        HistogramColour(work, source.data, pixels, source.bytesPerPixel);
        break;
    default:
        break;
    }
}

void ReduceBuildPalette(QreduceWork& work, int32_t target) {
    std::memset(work.palette.bytes, 255, sizeof work.palette.bytes);
    work.target = std::clamp(target, 2, 256);
    Occupancy occ;
    work.distinct = BuildOccupancy(work, occ);
    for (int32_t i = 0; i < 256; ++i)
        work.levelMap[i] = i < 4 ? 0 : i;
    if (work.distinct > work.target) {
        SplitBoxes(work, occ);
        BoxColours(work, occ);
    } else {
        EntryPerCell(work, occ);
    }
}
