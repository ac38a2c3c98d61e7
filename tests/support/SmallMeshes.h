#pragma once
// The smallest meshes the tests of several folders build: one triangle and one quad in the plane
// z = 0, counter-clockwise seen from +z. Each call makes a new object that the caller owns.

#include "platform/core/mesh/DuTrans.h"

#include <cstdint>
#include <memory>

namespace zel::test {

// The triangle (0,0,0), (1,0,0), (0,1,0): face id 0.
inline std::unique_ptr<DuTrans> MakeUnitTriangle() {
    auto obj = std::make_unique<DuTrans>();
    const FVector pos[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t idx[3] = {0, 1, 2};
    obj->BuildFromTriangles(aryptr<const FVector>(pos, 3), aryptr<const uint32_t>(idx, 3));
    return obj;
}

// The unit square as the triangles (0,1,2) and (0,2,3) of its corners (0,0), (1,0), (1,1), (0,1):
// face ids 0 and 1, joined along the diagonal.
inline std::unique_ptr<DuTrans> MakeUnitQuad() {
    auto obj = std::make_unique<DuTrans>();
    const FVector pos[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    obj->BuildFromTriangles(aryptr<const FVector>(pos, 4), aryptr<const uint32_t>(idx, 6));
    return obj;
}

} // namespace zel::test
