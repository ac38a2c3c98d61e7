// Normal repair: the inward test and its inversion, the protecting flags, InvertFaces, and the
// refinement of face normals against hand-built wedges.

#include "meshedit/NormalRepair.h"

#include "platform/core/mesh/Wedges.h"
#include "tests/meshedit/NormalMeshes.h"
#include "tests/support/CaseNames.h"
#include "tests/support/SmallMeshes.h"

#include <gtest/gtest.h>

#include <functional>

namespace zel {
namespace {

using test::CornerIds;
using test::MakeCube;

// Drives the normal repair functions over small hand-built meshes and compares corner order, index
// tables and normals before and after each call. The parameterized suites feed MaybeInvertNormals
// shapes and flag combinations. The later tests call InvertNormals, InvertFaces and the face
// normal refinement directly. Snapshots are taken before the call because the functions change the
// object in place. Hinge supplies stored normals that disagree with the face normals, which gives
// the refinement an error to lower.
struct InwardCase {
    const char* name;
    std::function<std::unique_ptr<DuTrans>()> make;
    bool inverted;
};

// The same inward cube as the InwardCube case except for its texture tables, so the false expected
// for it below comes from the texture data and not from the shape.
std::unique_ptr<DuTrans> TexturedInwardCube() {
    auto obj = MakeCube(true);
    obj->tcoords.SetCount(1);
    obj->tcIdx.SetCount(obj->GetFIndSpan()); // every corner on texture coordinate 0
    obj->tcIdx[0] = IVector(0, 0, 0);
    return obj;
}

class MaybeInvertNormalsTest : public testing::TestWithParam<InwardCase> {};

TEST_P(MaybeInvertNormalsTest, InvertsOnlyInwardObjects) {
    const InwardCase& c = GetParam();
    auto obj = c.make();
    // The RequiredClear case further down shows that 0 blocks the inversion, so the value is set
    // here to keep the shape the only thing that decides.
    obj->required = 1;
    const auto before = CornerIds(*obj);
    EXPECT_EQ(MaybeInvertNormals(obj.get()), c.inverted);
    const auto after = CornerIds(*obj);
    // Stops the test on a size mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); i++) {
        if (c.inverted) {
            // Corner 0 stays and the other two change places, which reverses the winding: a face
            // (0, 1, 2) becomes (0, 2, 1).
            EXPECT_EQ(after[i], IVector(before[i].x, before[i].z, before[i].y)) << "face " << i;
        } else {
            EXPECT_EQ(after[i], before[i]) << "face " << i;
        }
    }
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
}

// A mesh lying in one plane measures exactly 0 in the test below, so the grid and the single
// triangle are neither inward nor outward and must stay as they are.
INSTANTIATE_TEST_SUITE_P(Shapes, MaybeInvertNormalsTest,
                         testing::Values(InwardCase{"InwardCube", [] { return MakeCube(true); }, true},
                                         InwardCase{"OutwardCube", [] { return MakeCube(false); }, false},
                                         InwardCase{"TexturedInwardCube", TexturedInwardCube, false},
                                         InwardCase{"FlatGrid", [] { return test::MakeFlatGrid(3); }, false},
                                         InwardCase{"SingleTriangle", test::MakeUnitTriangle, false}),
                         test::CaseName());

TEST(OutwardMeasureTest, CubeIsAboutNinetyPercentOutward) {
    // About 0.9 for a cube: the unit normals are aligned with the side centres, the spread of the
    // corner sums being a little larger than their distance along the normal.
    const double out = OutwardMeasure(MakeCube(false).get());
    EXPECT_GT(out, 0.85);
    EXPECT_LT(out, 0.95);
    // Reversing the winding flips the sign of the measure but keeps its size, so the inward cube
    // gives about -0.9.
    EXPECT_DOUBLE_EQ(OutwardMeasure(MakeCube(true).get()), -out);
    EXPECT_EQ(OutwardMeasure(test::MakeFlatGrid(2).get()), 0.0);
    EXPECT_EQ(OutwardMeasure(test::MakeUnitTriangle().get()), 0.0);
}

TEST(OutwardMeasureTest, InvertedCubeTurnsOutward) {
    auto obj = MakeCube(true);
    ASSERT_TRUE(MaybeInvertNormals(obj.get()));
    EXPECT_GT(OutwardMeasure(obj.get()), 0.85);
    // The repair settles after one call: the cube now measures outward, so a second call must not
    // turn it back.
    EXPECT_FALSE(MaybeInvertNormals(obj.get()));
}

struct ProtectCase {
    const char* name;
    uint32_t propFlags;
    uint8_t required;
};

class InvertNormalsProtectTest : public testing::TestWithParam<ProtectCase> {};

// The return value reports that the object was found inward, not that it was changed. A caller
// that needs to know whether the corners moved has to compare them, as this test does.
TEST_P(InvertNormalsProtectTest, LeavesObjectAlone) {
    auto obj = MakeCube(true);
    obj->propFlags = GetParam().propFlags;
    obj->required = GetParam().required;
    const auto before = CornerIds(*obj);
    EXPECT_TRUE(MaybeInvertNormals(obj.get())); // the decision is made; the inversion refuses
    EXPECT_EQ(CornerIds(*obj), before);
}

// Each flag case keeps required at 1 so that the flag alone stops the inversion, and RequiredClear
// sets no flag so that the 0 alone does. 0x1c00 is 0x400 + 0x800 + 0x1000.
INSTANTIATE_TEST_SUITE_P(Flags, InvertNormalsProtectTest,
                         testing::Values(ProtectCase{"Flag400", 0x400, 1}, ProtectCase{"Flag800", 0x800, 1},
                                         ProtectCase{"Flag1000", 0x1000, 1},
                                         ProtectCase{"AllThree", 0x1c00, 1},
                                         ProtectCase{"RequiredClear", 0, 0}),
                         test::CaseName());

// A cube with per-corner normals, normal indices and texture indices, all distinct per corner.
std::unique_ptr<DuTrans> AttributedCube() {
    auto obj = MakeCube(false);
    obj->norms.angle = 30.0f;
    obj->norms.ComputeNorms(false);
    const int span = obj->GetFIndSpan();
    // Three coordinates per face, so no index is shared: face 2 uses 6, 7 and 8. A corner that
    // loses its own index then shows up in a comparison. Only the indices matter here; the
    // coordinates get no values.
    obj->tcoords.SetCount(3 * span);
    obj->tcIdx.SetCount(span);
    for (int i = 0; i < span; i++)
        obj->tcIdx[i] = IVector(3 * i, 3 * i + 1, 3 * i + 2);
    return obj;
}

TEST(InvertNormalsTest, TwiceRestoresCornersTablesAndNormals) {
    auto obj = AttributedCube();
    const auto corners = CornerIds(*obj);
    const TAry<IVector> normIdx = obj->norms.normIdx;
    const TAry<IVector> tcIdx = obj->tcIdx;
    const TAry<FVector> normals = obj->norms.normals;
    InvertNormals(obj.get());
    // Without this check an InvertNormals that did nothing would pass the round trip below.
    EXPECT_NE(CornerIds(*obj), corners);
    // Exact comparison is right because changing the sign of a float loses nothing, so two
    // inversions also give back the very same normals.
    EXPECT_EQ(obj->norms.normals[0].z, -normals[0].z);
    EXPECT_EQ(obj->norms.normIdx[0], IVector(normIdx[0].x, normIdx[0].z, normIdx[0].y));
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
    InvertNormals(obj.get());
    EXPECT_EQ(CornerIds(*obj), corners);
    for (int i = 0; i < normIdx.Count(); i++) {
        EXPECT_EQ(obj->norms.normIdx[i], normIdx[i]);
        EXPECT_EQ(obj->tcIdx[i], tcIdx[i]);
    }
    ASSERT_EQ(obj->norms.normals.Count(), normals.Count());
    for (int i = 0; i < normals.Count(); i++)
        EXPECT_EQ(obj->norms.normals[i], normals[i]) << i;
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
}

// Unlike InvertNormals, InvertFaces leaves the stored normals unchanged. Only the corner order and
// the two index tables are exchanged, so each corner still refers to the normal and texture
// coordinate it had.
TEST(InvertFacesTest, CornersKeepTheirAttributesAndMeshIsRelinked) {
    auto obj = AttributedCube();
    const auto corners = CornerIds(*obj);
    const TAry<IVector> normIdx = obj->norms.normIdx;
    const TAry<FVector> normals = obj->norms.normals;
    obj->cacheFlags = DUTRANS_CACHE_MESH;
    InvertFaces(obj.get());
    const auto after = CornerIds(*obj);
    for (size_t i = 0; i < corners.size(); i++) {
        EXPECT_EQ(after[i], IVector(corners[i].x, corners[i].z, corners[i].y));
        EXPECT_EQ(obj->norms.normIdx[int(i)],
                  IVector(normIdx[int(i)].x, normIdx[int(i)].z, normIdx[int(i)].y));
        // Face 1 starts with (3, 4, 5) and must end with (3, 5, 4), the same exchange as its
        // vertex corners.
        EXPECT_EQ(obj->tcIdx[int(i)], IVector(3 * int(i), 3 * int(i) + 2, 3 * int(i) + 1));
    }
    for (int i = 0; i < normals.Count(); i++)
        EXPECT_EQ(obj->norms.normals[i], normals[i]);
    EXPECT_EQ(obj->cacheFlags & DUTRANS_CACHE_LINKS, 0u);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++)
            EXPECT_NE(f->n[k], nullptr);
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
}

// Two triangles hinged along the edge 1-2 (a fold of 90 degrees) with one stored normal per
// vertex: the hinge vertices share the bisector, the two tips keep their own face normals.
std::unique_ptr<DuTrans> Hinge() {
    auto obj = test::MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 1, 2, 1, 3, 2});
    ObjNorms& nm = obj->norms;
    nm.angle = 180.0f;
    nm.ComputeFaceNorms(false);
    // Here a is (0, 0, 1) and b is (1, 1, -1) / sqrt(3). Their normalized sum, mid, is about
    // (0.63, 0.63, 0.46). The two are not opposite, so the length divided by is not zero.
    const FVector a = nm.faceNormals[0], b = nm.faceNormals[1];
    FVector mid = a + b;
    mid = mid * (1.0f / mid.Length());
    nm.normals.SetCount(4);
    nm.normals[0] = a;
    nm.normals[1] = mid;
    nm.normals[2] = mid;
    nm.normals[3] = b;
    nm.normIdx.SetCount(2);
    nm.normIdx[0] = IVector(0, 1, 2);
    nm.normIdx[1] = IVector(1, 3, 2);
    // The normals were filled in by hand, so they must be marked current by hand too;
    // MaybeRefineFaceNormals refuses an object without this mark.
    nm.normalsValid = true;
    return obj;
}

TEST(WedgesTest, GroupsCornersByNormalIndex) {
    auto obj = Hinge();
    Wedges w;
    w.ComputeWedges(obj.get());
    ASSERT_EQ(w.wedges.Count(), 4);
    // The index triples (0, 1, 2) and (1, 3, 2) use 1 and 2 twice, 0 and 3 once. The counts
    // therefore add up to the six corners of the two faces.
    const int expectIdx[4] = {0, 1, 2, 3}, expectCount[4] = {1, 2, 2, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(w.wedges[i].normIdx, expectIdx[i]);
        EXPECT_EQ(w.wedges[i].count, expectCount[i]);
    }
    // A wedge is a run in the shared corner list that begins at first. The second corner of wedge
    // 1 is corner 0 of face 1, whose normal index is 1.
    const Wedges::Corner& c = w.corners[w.wedges[1].first + 1];
    EXPECT_EQ(c.face->id, 1);
    EXPECT_EQ(c.corner, 0);
}

TEST(RefineFaceNormalsTest, LowersErrorAndStopsWhenItNoLongerFalls) {
    auto obj = Hinge();
    const RefineStats s = RefineFaceNormals(obj.get());
    EXPECT_GT(s.firstError, 0.0);
    EXPECT_LT(s.lastError, s.firstError);
    // One pass alone has no earlier error to compare with, so stopping because the error no longer
    // falls takes at least two.
    EXPECT_GE(s.passes, 2);
    EXPECT_LE(s.passes, 101);
    EXPECT_TRUE(obj->norms.faceNormalsRefined);
    // The refinement moves the face normals and leaves the stored corner normals marked as out of
    // date.
    EXPECT_FALSE(obj->norms.normalsValid);
    // Each face turns towards the other, keeping unit length.
    const FVector n0 = obj->norms.faceNormals[0];
    EXPECT_NEAR(n0.Length(), 1.0f, 1e-6f);
    // Face 0 starts at (0, 0, 1) and the hinge normal has a positive x, so turning towards it
    // lowers z and raises x.
    EXPECT_LT(n0.z, 1.0f - 1e-4f);
    EXPECT_GT(n0.x, 1e-4f);
}

TEST(RefineFaceNormalsTest, ConsistentNormalsGiveZeroErrorAndStopOnTheSecondPass) {
    // A flat quad with one normal per vertex: every stored normal is (0, 0, 1), the face normals too.
    auto obj = test::MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2});
    ObjNorms& nm = obj->norms;
    nm.angle = 180.0f;
    nm.ComputeNorms(false);
    const RefineStats s = RefineFaceNormals(obj.get());
    EXPECT_EQ(s.firstError, 0.0);
    // The first pass already finds error 0, and the second cannot go below it, so the loop ends
    // there.
    EXPECT_EQ(s.passes, 2);
    EXPECT_EQ(nm.faceNormals[0], FVector(0, 0, 1));
}

TEST(MaybeRefineFaceNormalsTest, RefinesOnce) {
    auto obj = Hinge();
    EXPECT_TRUE(MaybeRefineFaceNormals(obj.get()));
    const FVector once = obj->norms.faceNormals[0];
    // The first call left faceNormalsRefined set and normalsValid cleared, so this one must refuse
    // and keep the face normals bit for bit.
    EXPECT_FALSE(MaybeRefineFaceNormals(obj.get()));
    EXPECT_EQ(obj->norms.faceNormals[0], once);
}

TEST(MaybeRefineFaceNormalsTest, RefusesObjectsWithoutCurrentNormals) {
    auto none = test::MakeUnitQuad();
    EXPECT_FALSE(MaybeRefineFaceNormals(none.get()));
    auto stale = Hinge();
    stale->norms.normalsValid = false;
    EXPECT_FALSE(MaybeRefineFaceNormals(stale.get()));
    // A refusal must not set the mark, or the object would count as refined without having been
    // touched.
    EXPECT_FALSE(stale->norms.faceNormalsRefined);
    EXPECT_FALSE(MaybeRefineFaceNormals(nullptr));
}

} // namespace
} // namespace zel
