// The full mesh check of texture-coordinate triples: a face of a part without a texture may carry
// (-1, -1, -1), as simplification leaves it; any other index outside the coordinates is a fault.
#include <gtest/gtest.h>

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"

namespace zel {
namespace {

struct TripleCase {
    const char* name;
    IVector triple; // of face 1
    bool textured;  // face 1's part has a texture
    bool sound;
};

class TexIndexCheckTest : public testing::TestWithParam<TripleCase> {};

TEST_P(TexIndexCheckTest, AcceptsMinusOneOnlyWhereThePartHasNoTexture) {
    const TripleCase& k = GetParam();
    const FVector p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const uint32_t tris[6] = {0, 1, 2, 1, 3, 2};
    DuTrans o;
    o.BuildFromTriangles(aryptr<const FVector>(p, 4), aryptr<const uint32_t>(tris, 6));
    o.tcoords.SetCount(3);
    o.tcIdx.SetCount(2);
    o.tcIdx[0] = IVector(0, 1, 2);
    o.tcIdx[1] = k.triple;
    o.parts.AddPart();
    ObjPart& second = o.parts.AddPart();
    if (k.textured) second.SetTexture(new TxtInfo);
    o.parts.faceParts.SetCount(2);
    o.parts.faceParts[0] = 0;
    o.parts.faceParts[1] = 1;
    EXPECT_EQ(o.Invariant(true), k.sound) << o.InvariantMessage(true);
    if (!k.sound) {
        EXPECT_EQ(o.InvariantMessage(true), "Face 1: texture index out of range");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TexIndexCheckTest,
    testing::Values(TripleCase{"UntexturedPartMinusOnes", IVector(-1, -1, -1), false, true},
                    TripleCase{"TexturedPartMinusOnes", IVector(-1, -1, -1), true, false},
                    TripleCase{"UntexturedPartOneMinusOne", IVector(-1, 0, 1), false, false},
                    TripleCase{"UntexturedPartPastTheEnd", IVector(0, 1, 3), false, false},
                    TripleCase{"TexturedPartInRange", IVector(2, 1, 0), true, true}),
    [](const testing::TestParamInfo<TripleCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace zel
