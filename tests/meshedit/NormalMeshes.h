#pragma once
// Hand-built closed and flat meshes for the normal-repair and smoothing-group tests: a unit cube
// with two triangles per side (outward or inward), a flat grid, and a closed cylinder.

#include "platform/core/mesh/DuTrans.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel::test {

inline std::unique_ptr<DuTrans> MakeMesh(const std::vector<FVector>& pos, const std::vector<uint32_t>& idx) {
    auto obj = std::make_unique<DuTrans>();
    obj->BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                            aryptr<const uint32_t>(idx.data(), int(idx.size())));
    obj->required = 1;
    return obj;
}

// The cube [0,1]^3, vertex i at (i & 1, (i >> 1) & 1, (i >> 2) & 1). Sides in the order -z, +z, -y,
// +y, -x, +x; side s is faces 2s and 2s + 1 (a, b, c) and (a, c, d) of its quad, counter-clockwise
// seen from outside (or from inside when `inward`).
inline std::unique_ptr<DuTrans> MakeCube(bool inward) {
    std::vector<FVector> pos;
    for (int i = 0; i < 8; i++)
        pos.push_back(FVector(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<uint32_t> idx;
    for (const auto& q : quads) {
        const uint32_t t[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        for (int k = 0; k < 6; k += 3) {
            idx.push_back(t[k]);
            idx.push_back(inward ? t[k + 2] : t[k + 1]);
            idx.push_back(inward ? t[k + 1] : t[k + 2]);
        }
    }
    return MakeMesh(pos, idx);
}

// An n by n grid of quads over the unit square in z = 0, facing +z.
inline std::unique_ptr<DuTrans> MakeFlatGrid(int n) {
    std::vector<FVector> pos;
    std::vector<uint32_t> idx;
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++)
            pos.push_back(FVector(float(x) / float(n), float(y) / float(n), 0.0f));
    auto at = [n](int x, int y) { return uint32_t(y * (n + 1) + x); };
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const uint32_t t[6] = {at(x, y), at(x + 1, y),     at(x + 1, y + 1),
                                   at(x, y), at(x + 1, y + 1), at(x, y + 1)};
            idx.insert(idx.end(), t, t + 6);
        }
    return MakeMesh(pos, idx);
}

// A closed cylinder of radius 1 from z = 0 to z = 1 with `sides` sides: side faces first (2 per
// side, ids 0 .. 2 sides - 1), then the bottom cap fan (ids 2 sides .. 3 sides - 1) around a centre
// vertex and the top cap fan (ids 3 sides .. 4 sides - 1). Outward facing.
inline std::unique_ptr<DuTrans> MakeCylinder(int sides) {
    std::vector<FVector> pos;
    for (int i = 0; i < sides; i++) {
        const float a = 6.2831853f * float(i) / float(sides);
        pos.push_back(FVector(std::cos(a), std::sin(a), 0.0f));
        pos.push_back(FVector(std::cos(a), std::sin(a), 1.0f));
    }
    const uint32_t bottom = uint32_t(pos.size());
    pos.push_back(FVector(0, 0, 0));
    const uint32_t top = uint32_t(pos.size());
    pos.push_back(FVector(0, 0, 1));
    std::vector<uint32_t> idx;
    for (int i = 0; i < sides; i++) {
        const uint32_t b0 = uint32_t(2 * i), t0 = b0 + 1, b1 = uint32_t(2 * ((i + 1) % sides)), t1 = b1 + 1;
        const uint32_t t[6] = {b0, b1, t1, b0, t1, t0};
        idx.insert(idx.end(), t, t + 6);
    }
    for (int i = 0; i < sides; i++) {
        const uint32_t b0 = uint32_t(2 * i), b1 = uint32_t(2 * ((i + 1) % sides));
        const uint32_t t[3] = {bottom, b1, b0};
        idx.insert(idx.end(), t, t + 3);
    }
    for (int i = 0; i < sides; i++) {
        const uint32_t t0 = uint32_t(2 * i + 1), t1 = uint32_t(2 * ((i + 1) % sides) + 1);
        const uint32_t t[3] = {top, t0, t1};
        idx.insert(idx.end(), t, t + 3);
    }
    return MakeMesh(pos, idx);
}

// The vertex ids of every face, by face id.
inline std::vector<IVector> CornerIds(const DuTrans& obj) {
    std::vector<IVector> out(size_t(obj.GetFIndSpan()), IVector(-1, -1, -1));
    for (DuFace* f = obj.GetFaceList(); f; f = f->next)
        out[size_t(f->id)] = IVector(f->v[0]->id, f->v[1]->id, f->v[2]->id);
    return out;
}

} // namespace zel::test
