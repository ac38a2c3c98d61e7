/*
 * Converts, combines and resizes pixel images row by row, with the caller supplying a destination
 * that already has its size and channel count. Each pixel passes through a three-channel colour, a
 * grey and an alpha, so one set of helpers serves every pairing of channel counts. Resampling
 * reuses the channel copy to bring the source to the destination's layout first, then interpolates
 * bytes without regard to what they mean.
 */
#include "platform/core/image/SnapOps.h"

#include <cmath>
#include <vector>

namespace zel {

namespace {

constexpr uint8_t kOpaque = 255;
constexpr double kLumaR = 0.299, kLumaG = 0.587, kLumaB = 0.114;

bool HasAlpha(int bpp) {
    return bpp % 2 == 0;
}
int ColourChannels(int bpp) {
    return bpp >= 3 ? 3 : 1;
}

uint8_t GreyOf(const uint8_t* p, int bpp, ColorMetricType metric) {
    if (ColourChannels(bpp) == 1) return p[0];
    // Adding 1 before the division rounds to nearest: a sum of 5 gives 2, a sum of 4 gives 1, and
    // the largest sum, 765, still gives 255.
    if (metric == COLOR_METRIC_AVERAGE) return uint8_t((p[0] + p[1] + p[2] + 1) / 3);
    return uint8_t(std::lround(kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2]));
}

// The colour of a source pixel as three channels (grey repeated), or its alpha as grey.
void ColourOf(const uint8_t* p, int bpp, bool useAlpha, uint8_t rgb[3]) {
    if (useAlpha && HasAlpha(bpp)) {
        rgb[0] = rgb[1] = rgb[2] = p[bpp - 1];
    } else if (ColourChannels(bpp) == 3) {
        rgb[0] = p[0];
        rgb[1] = p[1];
        rgb[2] = p[2];
    } else {
        rgb[0] = rgb[1] = rgb[2] = p[0];
    }
}

// Writes a colour (and an alpha) into a destination pixel of any channel count.
void Put(uint8_t* q, int bpp, const uint8_t rgb[3], uint8_t alpha, bool greyIsSource, uint8_t grey) {
    if (ColourChannels(bpp) == 3) {
        q[0] = rgb[0];
        q[1] = rgb[1];
        q[2] = rgb[2];
    } else {
        q[0] = greyIsSource ? grey : rgb[0];
    }
    if (HasAlpha(bpp)) q[bpp - 1] = alpha;
}

bool SameSize(const Snap& a, const Snap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

} // namespace

void CopySnapChannel(const Snap& src, bool useAlpha, Snap& dst, ColorMetricType metric) {
    // Equal sizes let one check for emptiness cover both images and one pair of loop bounds serve
    // both.
    if (!SameSize(src, dst) || src.EmptyQ()) return;
    const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
    const bool fromAlpha = useAlpha && HasAlpha(sb);
    for (int y = 0; y < src.Height(); y++) {
        const uint8_t* s = src.Row(y);
        uint8_t* d = dst.Row(y);
        for (int x = 0; x < src.Width(); x++, s += sb, d += db) {
            uint8_t rgb[3];
            ColourOf(s, sb, useAlpha, rgb);
            const uint8_t grey = fromAlpha ? s[sb - 1] : GreyOf(s, sb, metric);
            // Once the source alpha has been used as the colour, the result becomes opaque instead
            // of carrying the same values twice.
            const uint8_t alpha = HasAlpha(sb) && !fromAlpha ? s[sb - 1] : kOpaque;
            Put(d, db, rgb, alpha, true, grey);
        }
    }
}

void MixSnap(const Snap& colour, bool colourUseAlpha, const Snap& alpha, bool alphaUseAlpha, Snap& dst,
             ColorMetricType metric) {
    // Both sources are measured against `dst`, whose bounds alone drive the loops below.
    if (!SameSize(colour, dst) || !SameSize(alpha, dst) || dst.EmptyQ()) return;
    const int cb = colour.BytesPerPixel(), ab = alpha.BytesPerPixel(), db = dst.BytesPerPixel();
    for (int y = 0; y < dst.Height(); y++) {
        const uint8_t* c = colour.Row(y);
        const uint8_t* a = alpha.Row(y);
        uint8_t* d = dst.Row(y);
        for (int x = 0; x < dst.Width(); x++, c += cb, a += ab, d += db) {
            uint8_t rgb[3];
            ColourOf(c, cb, colourUseAlpha, rgb);
            const uint8_t grey = colourUseAlpha && HasAlpha(cb) ? c[cb - 1] : GreyOf(c, cb, metric);
            // A mask without an alpha channel falls back to its grey even when its alpha was asked
            // for: pure red (255, 0, 0) gives 76 by luma and 85 by average.
            const uint8_t av = alphaUseAlpha && HasAlpha(ab) ? a[ab - 1] : GreyOf(a, ab, metric);
            Put(d, db, rgb, av, true, grey);
        }
    }
}

void Resample(const Snap& src, Snap& dst) {
    if (src.EmptyQ() || dst.EmptyQ()) return;
    const Snap* from = &src;
    // Declared outside the branch because `from` may point to it until the last row is written.
    Snap converted;
    if (src.BytesPerPixel() != dst.BytesPerPixel()) {
        converted.Resize(src.Width(), src.Height(), dst.BytesPerPixel());
        CopySnapChannel(src, false, converted, COLOR_METRIC_LUMA);
        from = &converted;
    }
    const int bpp = dst.BytesPerPixel();
    const int sw = from->Width(), sh = from->Height();
    const double sx = double(sw) / dst.Width(), sy = double(sh) / dst.Height();
    // Per destination column: the two source columns and the weight of the second.
    std::vector<int> x0(size_t(dst.Width())), x1(size_t(dst.Width()));
    std::vector<double> fx(size_t(dst.Width()));
    for (int x = 0; x < dst.Width(); x++) {
        // Maps the centre of a destination pixel into source coordinates. Shrinking 4 columns to 2
        // gives sx = 2, so x = 1 lands on u = 2.5 and blends columns 2 and 3 equally.
        double u = (x + 0.5) * sx - 0.5;
        // Enlarging puts the first centres before column 0 (2 columns to 4 gives u = -0.25);
        // clamping repeats the edge pixel and keeps the weight from going negative.
        if (u < 0) u = 0;
        int i = int(u);
        if (i > sw - 1) i = sw - 1;
        x0[size_t(x)] = i;
        // In the last column both indices are the same, so the weight has no effect there and no
        // byte past the row is read.
        x1[size_t(x)] = i + 1 < sw ? i + 1 : i;
        fx[size_t(x)] = u - i;
    }
    for (int y = 0; y < dst.Height(); y++) {
        double v = (y + 0.5) * sy - 0.5;
        if (v < 0) v = 0;
        int j = int(v);
        if (j > sh - 1) j = sh - 1;
        const int j1 = j + 1 < sh ? j + 1 : j;
        const double fy = v - j;
        const uint8_t* r0 = from->Row(j);
        const uint8_t* r1 = from->Row(j1);
        uint8_t* d = dst.Row(y);
        for (int x = 0; x < dst.Width(); x++) {
            const size_t a = size_t(x0[size_t(x)]) * bpp, b = size_t(x1[size_t(x)]) * bpp;
            const double f = fx[size_t(x)];
            for (int k = 0; k < bpp; k++) {
                // Two blends along x, then one along y. The weights stay within 0 to 1, so the
                // rounded result fits a byte; alpha is blended like any other channel and does not
                // weight the colour.
                double top = r0[a + k] + (r0[b + k] - r0[a + k]) * f;
                double bot = r1[a + k] + (r1[b + k] - r1[a + k]) * f;
                d[size_t(x) * bpp + k] = uint8_t(std::lround(top + (bot - top) * fy));
            }
        }
    }
}

} // namespace zel
