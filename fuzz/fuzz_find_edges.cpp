// Outline tracing and simplification over arbitrary grids: the first bytes give the size, the
// minimum, the side mask, the start cell, the tolerance and the segment length, the rest the walls
// bit by bit. FullEdges, SingleEdge and EdgeSimplify must end, stay in bounds, and give closed
// 8-connected outlines of cells inside the grid and polygons over existing vertices.
#include <cstdint>
#include <cstdlib>

#include "texture/FindEdges.h"

using namespace zel;
using namespace zel::find_edges;

namespace {

constexpr int kHeader = 8;
constexpr int kMaxSide = 48;

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckOutlines(const TAry<TAry<int>>& outlines, int w, int h) {
    for (const TAry<int>& o : outlines)
        for (int k = 0; k < o.Count(); k++) {
            const int a = o[k], b = o[(k + 1) % o.Count()];
            Check(a >= 0 && a < w * h);
            Check(std::abs(a % w - b % w) <= 1 && std::abs(a / w - b / w) <= 1);
        }
}

void Simplify(const TAry<TAry<int>>& outlines, int w, int h, float tol, int maxSeg, bool noCross) {
    TAry<FPoint> verts;
    TAry<TAry<int>> polys;
    EdgeSimplify(aryptr<TAry<int>>(const_cast<TAry<TAry<int>>&>(outlines)), {w, h}, maxSeg, tol, verts, polys,
                 noCross);
    for (const TAry<int>& p : polys) {
        Check(p.Count() >= 3);
        for (int v : p)
            Check(v >= 0 && v < verts.Count());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const int w = data[0] % kMaxSide + 1, h = data[1] % kMaxSide + 1;
    const int minimum = data[2] % 16;
    const unsigned sides = data[3] & 15u;
    const int start = (data[4] | (data[5] << 8)) % (w * h + 2) - 1; // -1 and w*h are outside
    const float tol = float(data[6]) / 16.0f;
    const int maxSeg = data[7] % 64;
    EdgesFind f;
    f.width = w;
    f.height = h;
    f.walls.Resize(w * h);
    for (int i = 0; i < w * h; i++) {
        const size_t byte = kHeader + size_t(i) / 8;
        if (byte < size && (data[byte] >> (i % 8)) & 1) f.walls.Set(i);
    }
    const IBitSet walls = f.walls;
    TAry<TAry<int>> out;
    f.FullEdges(0, minimum, out, SideCheckMask(sides), 0);
    CheckOutlines(out, w, h);
    Simplify(out, w, h, tol, maxSeg, sides & 1u);
    f.walls = walls;
    f.SingleEdge(start, minimum, out);
    CheckOutlines(out, w, h);
    Simplify(out, w, h, tol, maxSeg, true);
    // Arbitrary chains straight from the input, cells possibly outside the grid.
    TAry<TAry<int>> raw;
    TAry<int> chain;
    for (size_t k = kHeader; k + 1 < size; k += 2)
        chain.Add(int(data[k] | (data[k + 1] << 8)) - 8);
    raw.Add(chain);
    Simplify(raw, w, h, tol, maxSeg, true);
    return 0;
}
