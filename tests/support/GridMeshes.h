#pragma once
// A grid of unit squares placed anywhere, for the tests that look at meshes through a camera.

#include "platform/core/mesh/DuTrans.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zel::test {

// nx by ny unit squares in the plane z = origin.z from (origin.x, origin.y): vertex (i, j) has id
// j * (nx + 1) + i; square k = j * nx + i gives faces 2k (v00, v10, v11) and 2k + 1 (v00, v11, v01),
// counter-clockwise seen from +z (clockwise, facing -z, when `flipped`).
inline std::unique_ptr<DuTrans> MakeGridAt(int nx, int ny, FVector origin, bool flipped = false) {
    auto obj = std::make_unique<DuTrans>();
    std::vector<FVector> pos;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            pos.push_back(FVector(origin.x + float(i), origin.y + float(j), origin.z));
    std::vector<uint32_t> idx;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const uint32_t v00 = uint32_t(j * (nx + 1) + i), v10 = v00 + 1;
            const uint32_t v01 = v00 + uint32_t(nx + 1), v11 = v01 + 1;
            if (flipped)
                idx.insert(idx.end(), {v00, v11, v10, v00, v01, v11});
            else
                idx.insert(idx.end(), {v00, v10, v11, v00, v11, v01});
        }
    obj->BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                            aryptr<const uint32_t>(idx.data(), int(idx.size())));
    return obj;
}

} // namespace zel::test
