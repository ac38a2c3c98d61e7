// Smoothing groups from normals: the objects of every rule (no indices, all hard, cube, cylinder,
// the 0.99 cosine, a self-touching region), refusals and the program-wide fallback bit.

#include "meshedit/SmoothGroupIDgenerator.h"

#include "platform/core/Timers.h"
#include "tests/meshedit/NormalMeshes.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zel {
namespace {

// Puts the fallback bit at its start for one test and back there afterwards.
class FallbackBitScope {
public:
    FallbackBitScope() { ResetSmoothGroupFallbackBit(); }
    ~FallbackBitScope() { ResetSmoothGroupFallbackBit(); }
};

std::vector<uint32_t> Generate(DuTrans* obj) {
    auto gen = CreateSmoothGroupIDgenerator();
    EXPECT_TRUE(gen->Generate(obj));
    return std::vector<uint32_t>(obj->norms.smoothIds.begin(), obj->norms.smoothIds.end());
}

// Visits every proper neighbour pair (f, edge e, g) of the object.
template <class Visit>
void ForEachProperEdge(DuTrans* obj, Visit&& visit) {
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int e = 0; e < 3; e++) {
            DuEFace* r = f->n[e];
            if (r && FaceOf(r)->n[CornerOf(r)] == MakeEFace(f, e)) visit(f, FaceOf(r));
        }
}

// Two triangles over the edge (0,0,0)-(1,0,0), folded by `degrees` out of the plane.
std::unique_ptr<DuTrans> Fold(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    return test::MakeMesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -std::cos(a), std::sin(a)}},
                          {0, 1, 2, 1, 0, 3});
}

// An open teardrop tube of 8 quads (two triangles each, side i = faces 2i and 2i + 1) around the
// z axis: the tip (2, 0) and seven points of the unit circle from 40 to 320 degrees. The cross
// section turns by about 125 degrees at the tip and by at most 47 degrees elsewhere.
std::unique_ptr<DuTrans> Teardrop() {
    std::vector<FVector> ring = {FVector(2, 0, 0)};
    for (int i = 0; i < 7; i++) {
        const float a = (40.0f + 280.0f * float(i) / 6.0f) * 3.14159265f / 180.0f;
        ring.push_back(FVector(std::cos(a), std::sin(a), 0));
    }
    std::vector<FVector> pos;
    for (const FVector& p : ring) {
        pos.push_back(p);
        pos.push_back(FVector(p.x, p.y, 1));
    }
    std::vector<uint32_t> idx;
    const uint32_t n = uint32_t(ring.size());
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t b0 = 2 * i, t0 = b0 + 1, b1 = 2 * ((i + 1) % n), t1 = b1 + 1;
        const uint32_t t[6] = {b0, b1, t1, b0, t1, t0};
        idx.insert(idx.end(), t, t + 6);
    }
    return test::MakeMesh(pos, idx);
}

TEST(SmoothGroupIDgeneratorTest, ObjectWithoutNormalIndicesGetsOneEverywhere) {
    auto obj = test::MakeCube(false); // smoothing angle 0: no smoothing information
    for (uint32_t id : Generate(obj.get()))
        EXPECT_EQ(id, 1u);
    EXPECT_EQ(obj->norms.smoothIds.Count(), 12);
}

TEST(SmoothGroupIDgeneratorTest, AllHardEdgesGiveMaskZero) {
    // Every pair of tetrahedron faces meets at about 109 degrees: beyond the 1 degree angle.
    auto obj =
        test::MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    obj->norms.angle = 1.0f;
    for (uint32_t id : Generate(obj.get()))
        EXPECT_EQ(id, 0u);
}

TEST(SmoothGroupIDgeneratorTest, CubeSidesAcrossHardEdgesShareNoBit) {
    auto obj = test::MakeCube(false);
    obj->norms.angle = 1.0f;
    const auto ids = Generate(obj.get());
    for (int s = 0; s < 6; s++) {
        EXPECT_NE(ids[size_t(2 * s)], 0u) << "side " << s;
        EXPECT_EQ(ids[size_t(2 * s)], ids[size_t(2 * s + 1)]) << "side " << s;
    }
    int hard = 0;
    ForEachProperEdge(obj.get(), [&](DuFace* f, DuFace* g) {
        if (f->id / 2 == g->id / 2) return;
        hard++;
        EXPECT_EQ(ids[size_t(f->id)] & ids[size_t(g->id)], 0u) << f->id << " " << g->id;
    });
    EXPECT_EQ(hard, 24); // 12 cube edges, seen from both sides
}

TEST(SmoothGroupIDgeneratorTest, CylinderCapsShareOneBitApartFromTheSide) {
    constexpr int kSides = 8; // 45 degrees between sides, within the 60 degree angle
    auto obj = test::MakeCylinder(kSides);
    obj->norms.angle = 60.0f;
    const auto ids = Generate(obj.get());
    const uint32_t side = ids[0], bottom = ids[2 * kSides], top = ids[3 * kSides];
    for (int i = 0; i < 2 * kSides; i++)
        EXPECT_EQ(ids[size_t(i)], side);
    for (int i = 2 * kSides; i < 4 * kSides; i++)
        EXPECT_EQ(ids[size_t(i)], bottom);
    EXPECT_EQ(bottom, top);
    EXPECT_NE(side, 0u);
    EXPECT_NE(bottom, 0u);
    EXPECT_EQ(side & bottom, 0u);
}

struct FoldCase {
    const char* name;
    float degrees;
    uint32_t expected; // 1 when the two faces form one region, 0 when the edge is hard
};

class SmoothGroupFoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(SmoothGroupFoldTest, EndsWithinTheCosineAreSmooth) {
    // With a 1 degree angle every corner keeps its face normal: the indices differ, and the
    // stored normals decide (cos 5 = 0.9962 > 0.99, cos 10 = 0.9848 < 0.99).
    auto obj = Fold(GetParam().degrees);
    obj->norms.angle = 1.0f;
    const auto ids = Generate(obj.get());
    EXPECT_EQ(ids[0], GetParam().expected);
    EXPECT_EQ(ids[1], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Angles, SmoothGroupFoldTest,
                         testing::Values(FoldCase{"Flat", 0.0f, 1u}, FoldCase{"FiveDegrees", 5.0f, 1u},
                                         FoldCase{"TenDegrees", 10.0f, 0u}, FoldCase{"Right", 90.0f, 0u}),
                         test::CaseName());

TEST(SmoothGroupIDgeneratorTest, SelfTouchingRegionIsColouredFaceByFace) {
    // Under a 60 degree angle only the tip is a crease: one region that meets itself there. The
    // seam lies between face 14 (last side) and face 1 (first side).
    auto obj = Teardrop();
    obj->norms.angle = 60.0f;
    const auto ids = Generate(obj.get());
    int seam = 0;
    ForEachProperEdge(obj.get(), [&](DuFace* f, DuFace* g) {
        if (!((f->id == 14 && g->id == 1) || (f->id == 1 && g->id == 14))) return;
        seam++;
        EXPECT_EQ(ids[size_t(f->id)] & ids[size_t(g->id)], 0u) << f->id << " " << g->id;
    });
    EXPECT_EQ(seam, 2);
    for (size_t i = 0; i < ids.size(); i++)
        EXPECT_NE(ids[i], 0u) << "face " << i;
    // Faces across smooth edges share a bit.
    ForEachProperEdge(obj.get(), [&](DuFace* f, DuFace* g) {
        if ((f->id == 14 && g->id == 1) || (f->id == 1 && g->id == 14)) return;
        EXPECT_NE(ids[size_t(f->id)] & ids[size_t(g->id)], 0u) << f->id << " " << g->id;
    });
}

TEST(SmoothGroupIDgeneratorTest, RefusesNullAndObjectsWithIds) {
    auto gen = CreateSmoothGroupIDgenerator();
    EXPECT_FALSE(gen->Generate(nullptr));
    auto obj = test::MakeCube(false);
    obj->norms.smoothIds.SetCount(12);
    obj->norms.smoothIds[3] = 7;
    EXPECT_FALSE(gen->Generate(obj.get()));
    EXPECT_EQ(obj->norms.smoothIds[3], 7u);
    EXPECT_EQ(obj->norms.smoothIds[0], 0u);
}

TEST(SmoothGroupIDgeneratorTest, GeneratorIsReusedAcrossObjectsAndTimed) {
    ClearScopeTrace();
    auto gen = CreateSmoothGroupIDgenerator();
    for (int i = 0; i < 2; i++) {
        auto obj = test::MakeCylinder(8);
        obj->norms.angle = 60.0f;
        ASSERT_TRUE(gen->Generate(obj.get()));
        EXPECT_NE(obj->norms.smoothIds[0] & 0xffffffffu, 0u);
    }
    int begins = 0;
    for (const ScopeTraceEntry& e : GetScopeTrace())
        if (e.kind == ScopeTraceEntry::TimerBegin && e.name == cstring("SmoothGroupIDgenerator::Generate"))
            begins++;
    EXPECT_EQ(begins, 2);
}

TEST(SmoothGroupFallbackTest, CyclesFromTheTopBitAfterThirtyTwo) {
    FallbackBitScope scope;
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(NextSmoothGroupFallbackBit(), 0x80000000u >> i) << i;
    EXPECT_EQ(NextSmoothGroupFallbackBit(), 0x80000000u);
}

} // namespace
} // namespace zel
