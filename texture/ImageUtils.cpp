/*
 * Computes edge strengths from a grey matrix, turns int, bit and byte grids into new 8-bit images,
 * and marks a bit grid's border. The image conversions walk their data as one linear run, row
 * after row.
 */
#include "texture/ImageUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zel {

namespace {
constexpr int kFullByte = 255;
constexpr int kEdgeMinSide = 3; // an inner pixel needs a neighbour on every side
} // namespace

void GrayscaleEdgeDetect(const Array2D<unsigned char>& in, Array2D<int>& out) {
    const int w = in.Width(), h = in.Height();
    out.SetSize(w, h); // zeroed
    if (w < kEdgeMinSide || h < kEdgeMinSide) return;
    const unsigned char* d = in.Data();
    for (int y = 1; y + 1 < h; y++) {
        const unsigned char* t = d + size_t(y - 1) * w;
        const unsigned char* m = t + w;
        const unsigned char* b = m + w;
        for (int x = 1; x + 1 < w; x++) {
            // A step from 0 on the left to 255 on the right gives gx = 765 and gy = 0, more than a
            // byte holds.
            int gx = (t[x + 1] + m[x + 1] + b[x + 1]) - (t[x - 1] + m[x - 1] + b[x - 1]);
            int gy = (b[x - 1] + b[x] + b[x + 1]) - (t[x - 1] + t[x] + t[x + 1]);
            out.At(x, y) = std::abs(gx) + std::abs(gy);
        }
    }
}

Snap* IMatrixToSnap(Array2D<int>& m) {
    Snap* s = new Snap(m.Width(), m.Height(), 1);
    const size_t n = size_t(m.Width()) * size_t(m.Height());
    if (n == 0) return s;
    const int* d = m.Data();
    const int maxv = *std::max_element(d, d + n);
    if (maxv <= 0) return s;
    uint8_t* p = s->Pixels();
    // Scaling in double avoids int overflow for entries above 8421504. With a maximum of 1530, an
    // entry of 765 gives 127.5, stored as 127.
    for (size_t i = 0; i < n; i++)
        p[i] = uint8_t(d[i] <= 0 ? 0 : int(double(d[i]) * double(kFullByte) / double(maxv)));
    return s;
}

Snap* BitSetToSnap(IBitSet& bits, IPoint size) {
    Snap* s = new Snap(size.x, size.y, 1);
    const long long n = (long long)size.x * size.y;
    uint8_t* p = s->Pixels();
    for (long long i = 0; i < n && i < bits.Count(); i++)
        p[i] = bits.Get(int(i)) ? kFullByte : 0;
    return s;
}

Snap* ByteMatrixToSnap(Array2D<unsigned char>& m, IPoint size) {
    Snap* s = new Snap(size.x, size.y, 1);
    const size_t have = size_t(m.Width()) * size_t(m.Height());
    // Bytes are copied without regard to row width, so rows line up only when the matrix is size.x
    // wide.
    const size_t n = std::min(have, s->Bytes());
    if (n) std::memcpy(s->Pixels(), m.Data(), n);
    return s;
}

void MarkBorders(bitptr bits, int width) {
    const int n = bits.Count();
    if (width < 1 || n < 1) return;
    bits.Set(0);
    // Each k starts a row and k - 1 ends the row before. With width 4 and 12 bits, only bits 5 and
    // 6 stay clear at the end.
    for (int k = width; k < n; k += width) {
        bits.Set(k);
        bits.Set(k - 1);
    }
    bits.Set(n - 1);
    for (int x = 0; x < width && x < n; x++) {
        bits.Set(x);
        if (n - width + x >= 0) bits.Set(n - width + x);
    }
}

} // namespace zel
