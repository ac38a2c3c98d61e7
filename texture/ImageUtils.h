#pragma once
// Small image operations over Snap and Array2D: an edge detector on a grey matrix, conversions of
// int, bit and byte matrices into 8-bit images, and the marking of a grid's border cells.
// All run on the caller's thread and keep no state.

#include "platform/core/Array2D.h"
#include "platform/core/Bits.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/Snap.h"

namespace zel {

// Whether n is a power of two (1, 2, 4, ...).
inline bool PowerOf2Q(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}
// The smallest power of two not below n (1 for n of 1 or less).
inline int NextPowerOf2(int n) {
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The edge strength |Gx| + |Gy| of every inner pixel, with Gx = (TR + R + BR) - (TL + L + BL) and
// Gy = (BL + B + BR) - (TL + T + TR) over its eight neighbours (B the row below); the first and last
// rows and columns are 0, and an input with fewer than three rows or columns gives zeros only.
// `out` takes the input's size (its old data is freed when it owned it).
void GrayscaleEdgeDetect(const Array2D<unsigned char>& in, Array2D<int>& out);

// A new 8-bit one-channel image with packed rows, owned by the caller. Each pixel is the integer
// part of entry x 255.0 / M, M the largest entry; the image is black when M is 0 or below, and a
// negative entry gives 0.
Snap* IMatrixToSnap(Array2D<int>& m);
// Pixel i (row order) is 255 when bit i is set, else 0; bits past the set's count give 0.
Snap* BitSetToSnap(IBitSet& bits, IPoint size);
// The image of `size` filled with the matrix's bytes in order (0 past the matrix's end).
Snap* ByteMatrixToSnap(Array2D<unsigned char>& m, IPoint size);

// Sets the bits of the border cells of a grid of `width` columns stored row by row in the set's
// bits: bit 0, bits k and k - 1 for every multiple k of the width below the count (k - 1 only from
// k = 1 on), the last bit, and the first and last row. Only bits 0 .. count - 1 are written; a
// width below 1 or an empty set marks nothing.
void MarkBorders(bitptr bits, int width);

} // namespace zel
