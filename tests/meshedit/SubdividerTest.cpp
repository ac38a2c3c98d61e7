// Adaptive subdivision on the recording renderer and frozen through the face-tree freezer: the
// options' edge cases, weighted selections, the quad rule, and frozen faces against drawn leaves.

#include "meshedit/Subdivider.h"

#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/RecordingRenderer.h"
#include "tests/meshedit/NormalMeshes.h"
#include "tests/support/CaseNames.h"
#include "tests/undo/SelectionScene.h"
#include "undo/VertSel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zel {
namespace {

using subdivider::SubOpts;
using Kind = RecordingRenderer::MeshKind;
using Tri = std::array<FVector, 3>;

SubOpts Defaults() {
    SubOpts o;
    o.Reset();
    return o;
}

// The triangles drawn for `obj` through a driver with `opts`, with the pass's format flags `fmt`.
std::vector<Tri> Draw(DuTrans& obj, const SubOpts& opts, int fmt = 0) {
    auto d = subdivider::CreateSubDriver();
    d->Prepare(&obj, &opts);
    RecordingRenderer r;
    r.SetHook(d.get());
    r.DrawObject(obj, fmt, false, FACE_REMOVED);
    std::vector<Tri> out;
    for (const auto& c : r.MeshCallsOf(Kind::Triangle))
        out.push_back({c.v[0].position, c.v[1].position, c.v[2].position});
    return out;
}

std::vector<Tri> FacesOf(const DuTrans& obj) {
    std::vector<Tri> out;
    for (DuFace* f = obj.GetFaceList(); f; f = f->next)
        out.push_back({obj.verts[f->v[0]->id], obj.verts[f->v[1]->id], obj.verts[f->v[2]->id]});
    return out;
}

struct LevelCase {
    const char* name;
    int minLevel, maxLevel;
    int trianglesPerFace;
};

class SubdividerLevelTest : public testing::TestWithParam<LevelCase> {
protected:
    void SetUp() override { test::InitSelectionOnce(); }
};

TEST_P(SubdividerLevelTest, LevelsBoundTheSplit) {
    auto obj = test::MakeFlatGrid(1);
    SubOpts o = Defaults();
    o.minLevel = GetParam().minLevel;
    o.maxLevel = GetParam().maxLevel;
    const auto tris = Draw(*obj, o);
    EXPECT_EQ(int(tris.size()), 2 * GetParam().trianglesPerFace);
    if (GetParam().trianglesPerFace == 1) {
        EXPECT_EQ(tris, FacesOf(*obj));
    }
}

// Every level at or below the minimum splits all three edges: 4 to the power of the levels done.
INSTANTIATE_TEST_SUITE_P(Levels, SubdividerLevelTest,
                         testing::Values(LevelCase{"Defaults", 0, 3, 1}, LevelCase{"OneLevel", 1, 1, 4},
                                         LevelCase{"MaximumZero", 1, 0, 1},
                                         LevelCase{"ThreeLevels", 3, 3, 64},
                                         LevelCase{"MinimumAboveMaximum", 5, 2, 16}),
                         test::CaseName());

struct AngleCase {
    const char* name;
    float limit;
    float usedDegrees;
};

class SubdividerAngleTest : public testing::TestWithParam<AngleCase> {
protected:
    void SetUp() override { test::InitSelectionOnce(); }
};

TEST_P(SubdividerAngleTest, LimitIsClamped) {
    auto obj = test::MakeFlatGrid(1);
    SubOpts o = Defaults();
    o.angleLimit = GetParam().limit;
    auto d = subdivider::CreateSubDriver();
    d->Prepare(obj.get(), &o);
    EXPECT_FLOAT_EQ(d->CosLimit(), std::cos(GetParam().usedDegrees * 3.1415927f * 0.0055555557f));
}

INSTANTIATE_TEST_SUITE_P(Limits, SubdividerAngleTest,
                         testing::Values(AngleCase{"One", 1.0f, 2.0f}, AngleCase{"Thirty", 30.0f, 30.0f},
                                         AngleCase{"OneTwenty", 120.0f, 90.0f}, AngleCase{"NaN", NAN, 2.0f}),
                         test::CaseName());

class SubdividerTest : public testing::Test {
protected:
    void SetUp() override { test::InitSelectionOnce(); }
};

TEST_F(SubdividerTest, AngleTestSplitsCreasesOnly) {
    // A fold of 90 degrees with per-vertex normals (180 degree smoothing): a hinge vertex's normal
    // is 45 degrees from a tip's, beyond a 30 degree limit; no pair is 90 degrees apart.
    auto obj = test::MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 1, 2, 1, 3, 2});
    obj->norms.angle = 180.0f;
    SubOpts o = Defaults();
    o.angleTest = true;
    o.smoothMidpoints = false;
    o.angleLimit = 30.0f;
    o.maxLevel = 1;
    EXPECT_GT(Draw(*obj, o).size(), 2u);
    o.angleLimit = 90.0f; // no pair of normals is 90 degrees apart
    EXPECT_EQ(Draw(*obj, o).size(), 2u);
}

TEST_F(SubdividerTest, WeightedVertexSelection) {
    // Grid 2 x 2 of spacing 0.5; vertices 0 and 1 selected (weight 1).
    auto obj = test::MakeFlatGrid(2);
    TAry<float>& w = CreateVertSel(obj.get())->GetWeightsRaw();
    w[0] = 1.0f;
    w[1] = 1.0f;
    GetVertSel(obj.get())->SelChanged();
    SubOpts o = Defaults();
    o.smoothMidpoints = false;
    o.lengthTest = true;
    o.selectionWeight = 1.0f;
    o.maxLevel = 1;
    o.lengthLimit = 0.9f; // only the edge 0-1 (weights 2, length 0.5 > 0.45) is split
    const auto tris = Draw(*obj, o);
    const FVector mid01(0.25f, 0, 0);
    int withMid = 0;
    for (const Tri& t : tris)
        for (const FVector& p : t)
            withMid += p == mid01;
    EXPECT_GT(withMid, 0);
    // Face 0 (0, 1, 4) is cut in two; every other face is drawn as it is.
    EXPECT_EQ(tris.size(), 9u);
    const auto faces = FacesOf(*obj);
    for (size_t i = 2; i < faces.size(); i++)
        EXPECT_NE(std::find(tris.begin(), tris.end(), faces[i]), tris.end()) << "face " << i;
    // Under half the limit the doubled weight does not split it.
    o.lengthLimit = 1.1f;
    EXPECT_EQ(Draw(*obj, o).size(), 8u);
}

TEST_F(SubdividerTest, SelectedFaceKeepsItsBorderEdgesWhole) {
    auto obj = test::MakeFlatGrid(2);
    obj->GetFaceList()->flags |= uint32_t(FACE_SELECTED); // face 0 alone
    GetVertSel(obj.get())->SelChanged();
    SubOpts o = Defaults();
    o.smoothMidpoints = false;
    o.selectionWeight = 1.0f;
    o.minLevel = 1;
    o.maxLevel = 1;
    auto d = subdivider::CreateSubDriver();
    d->Prepare(obj.get(), &o);
    EXPECT_EQ(d->FaceMask(), FACE_SELECTED);
    const auto tris = Draw(*obj, o);
    // Face 0 (0, 1, 4): its edge 0-1 lies on the mesh border, 1-4 and 4-0 face unselected faces:
    // no edge is split and every face is drawn as it is.
    EXPECT_EQ(tris, FacesOf(*obj));
}

TEST_F(SubdividerTest, QuadTieTakesTheDiagonalFromTheSecondCorner) {
    // a-b (length 2) unsplit, b-c and c-a (length sqrt 5) split: code 3, equal diagonals.
    auto obj = test::MakeMesh({{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, {0, 1, 2});
    SubOpts o = Defaults();
    o.smoothMidpoints = false;
    o.lengthTest = true;
    o.lengthLimit = 2.1f;
    o.maxLevel = 1;
    const auto tris = Draw(*obj, o);
    const FVector a(0, 0, 0), b(2, 0, 0), c(1, 2, 0), mbc(1.5f, 1, 0), mca(0.5f, 1, 0);
    const std::vector<Tri> want = {{c, mca, mbc}, {b, mbc, mca}, {a, b, mca}};
    EXPECT_EQ(tris, want);
}

TEST_F(SubdividerTest, QuadTakesTheLongerDiagonal) {
    auto obj = test::MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    SubOpts o = Defaults();
    o.smoothMidpoints = false;
    o.lengthTest = true;
    o.maxLevel = 1;
    o.lengthLimit = 2.1f; // only b-c (2.83; a-b and c-a are 2): code 2, two triangles
    EXPECT_EQ(Draw(*obj, o).size(), 2u);
    // Code 3 on a = (0,0), b = (2,0), c = (0,3): |a - Mbc| = 1.80 < |b - Mca| = 2.5.
    auto obj2 = test::MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {0, 1, 2});
    o.lengthLimit = 2.5f;
    const auto tris = Draw(*obj2, o);
    const FVector a(0, 0, 0), b(2, 0, 0), c(0, 3, 0), mbc(1, 1.5f, 0), mca(0, 1.5f, 0);
    const std::vector<Tri> want = {{c, mca, mbc}, {b, mbc, mca}, {a, b, mca}};
    EXPECT_EQ(tris, want);
}

TEST_F(SubdividerTest, SmoothMidpointsLiftAlongTheEndNormals) {
    // A fold with per-vertex normals: the midpoint of the hinge-to-tip edge moves off the face.
    auto obj = test::MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 1, 2, 1, 3, 2});
    obj->norms.angle = 180.0f;
    SubOpts o = Defaults();
    o.minLevel = 1;
    o.maxLevel = 1;
    const auto tris = Draw(*obj, o);
    ASSERT_EQ(tris.size(), 8u);
    bool lifted = false;
    for (const Tri& t : tris)
        for (const FVector& p : t)
            lifted = lifted || (p.z > 1e-4f && p.y > 1e-4f);
    EXPECT_TRUE(lifted);
}

TEST_F(SubdividerTest, SegmentsAndMaskedFacesReachTheRendererUnchanged) {
    auto obj = test::MakeFlatGrid(1);
    obj->GetFaceList()->flags |= uint32_t(FACE_SELECTED);
    GetVertSel(obj.get())->SelChanged();
    SubOpts o = Defaults();
    o.selectionWeight = 1.0f;
    o.minLevel = 1;
    o.maxLevel = 1;
    auto d = subdivider::CreateSubDriver();
    d->Prepare(obj.get(), &o);
    RecordingRenderer r;
    r.SetHook(d.get());
    r.DrawObject(*obj, VRVERT_FACE_NORMAL, false, FACE_REMOVED);
    const auto tris = r.MeshCallsOf(Kind::Triangle);
    ASSERT_FALSE(tris.empty());
    // The unselected face 1 comes last, unchanged, with the flags the renderer gave.
    const auto faces = FacesOf(*obj);
    const auto& last = tris.back();
    EXPECT_EQ(last.fmt, VRVERT_FACE_NORMAL);
    EXPECT_EQ((Tri{last.v[0].position, last.v[1].position, last.v[2].position}), faces[1]);
    EXPECT_EQ(r.MeshCallsOf(Kind::FaceNormal).size(), tris.size());
    r.Clear();
    VRVert a, b;
    a.position = FVector(1, 2, 3);
    b.position = FVector(4, 5, 6);
    d->PrepareHook(r, 5);
    r.DrawSegThroughHook(a, b, 5);
    const auto segs = r.MeshCallsOf(Kind::Segment);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].fmt, 5);
    EXPECT_EQ(segs[0].v[1].position, b.position);
}

TEST_F(SubdividerTest, WireFacesSwitchTheModeAndBack) {
    auto obj = test::MakeFlatGrid(1);
    SubOpts o = Defaults();
    auto d = subdivider::CreateSubDriver();
    d->Prepare(obj.get(), &o);
    RecordingRenderer r;
    r.SetMode(1);
    r.SetHook(d.get());
    r.DrawObject(*obj, 0, true, FACE_REMOVED);
    const auto modes = r.MeshCallsOf(Kind::SetMode);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[1].value, 2);
    EXPECT_EQ(modes[2].value, 1);
    EXPECT_EQ(r.MeshCallsOf(Kind::BeginWire).size(), 1u);
    EXPECT_EQ(r.MeshCallsOf(Kind::EndWire).size(), 1u);
}

std::vector<Tri> Sorted(std::vector<Tri> v) {
    auto key = [](const Tri& t) {
        std::array<float, 9> k{};
        for (int i = 0; i < 3; i++) {
            k[size_t(3 * i)] = std::round(t[size_t(i)].x * 1e4f);
            k[size_t(3 * i + 1)] = std::round(t[size_t(i)].y * 1e4f);
            k[size_t(3 * i + 2)] = std::round(t[size_t(i)].z * 1e4f);
        }
        return k;
    };
    // Each triangle starts at its smallest corner (the same triangle in another rotation).
    for (Tri& t : v) {
        int best = 0;
        for (int i = 1; i < 3; i++)
            if (key({t[size_t(i)], t[size_t(i)], t[size_t(i)]}) <
                key({t[size_t(best)], t[size_t(best)], t[size_t(best)]}))
                best = i;
        std::rotate(t.begin(), t.begin() + best, t.end());
    }
    std::sort(v.begin(), v.end(), [&](const Tri& a, const Tri& b) { return key(a) < key(b); });
    return v;
}

struct FreezeCase {
    const char* name;
    int minLevel, maxLevel;
    bool smooth;
    float angle; // smoothing angle of the cylinder's normals
};

class SubdividerFreezeTest : public testing::TestWithParam<FreezeCase> {
protected:
    void SetUp() override { test::InitSelectionOnce(); }
};

TEST_P(SubdividerFreezeTest, FrozenFacesMatchTheDrawnLeaves) {
    auto obj = test::MakeCylinder(6);
    obj->norms.angle = GetParam().angle;
    SubOpts o = Defaults();
    o.minLevel = GetParam().minLevel;
    o.maxLevel = GetParam().maxLevel;
    o.smoothMidpoints = GetParam().smooth;
    const auto drawn = Draw(*obj, o);
    const int verts = obj->GetNumVerts(), faces = obj->GetNumFaces();
    auto d = subdivider::CreateSubDriver();
    d->Freeze(obj.get(), &o);
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
    EXPECT_EQ(obj->GetNumFaces(), int(drawn.size()));
    if (GetParam().minLevel == 1 && GetParam().maxLevel == 1) {
        // One new vertex per edge (closed mesh: 3 faces / 2 edges each).
        EXPECT_EQ(obj->GetNumVerts(), verts + faces * 3 / 2);
    }
    const auto frozen = Sorted(FacesOf(*obj));
    const auto want = Sorted(drawn);
    ASSERT_EQ(frozen.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(frozen[i][size_t(k)].x, want[i][size_t(k)].x, 1e-4f) << i;
            EXPECT_NEAR(frozen[i][size_t(k)].y, want[i][size_t(k)].y, 1e-4f) << i;
            EXPECT_NEAR(frozen[i][size_t(k)].z, want[i][size_t(k)].z, 1e-4f) << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Options, SubdividerFreezeTest,
                         testing::Values(FreezeCase{"FlatOneLevel", 1, 1, false, 0.0f},
                                         FreezeCase{"FlatTwoLevels", 2, 2, false, 0.0f},
                                         FreezeCase{"SmoothOneLevel", 1, 1, true, 60.0f}),
                         test::CaseName());

TEST_F(SubdividerTest, FreezingASelectedFaceAmongUnselectedOnesLeavesTheMesh) {
    auto obj = test::MakeFlatGrid(2);
    SubOpts o = Defaults();
    o.selectionWeight = 1.0f;
    o.minLevel = 1;
    o.maxLevel = 1;
    obj->GetFaceList()->next->flags |= uint32_t(FACE_SELECTED);
    GetVertSel(obj.get())->SelChanged();
    const auto before = FacesOf(*obj);
    auto d = subdivider::CreateSubDriver();
    d->Freeze(obj.get(), &o);
    // Face 1 is selected, but each of its edges meets an unselected face or the border: the
    // freezer finishes without a change.
    EXPECT_EQ(Sorted(FacesOf(*obj)), Sorted(before));
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
}

} // namespace
} // namespace zel
