// Quad weights: the blend factor table, flat areas, the turn of the eigenvector, objects whose
// vertex-id span exceeds their vertex count, and recorded remaps and resizes.

#include "meshedit/QuadWeights.h"

#include "meshedit/QuadWeightActions.h"
#include "platform/core/mesh/DuTrans.h"
#include "tests/meshedit/NormalMeshes.h"
#include "tests/support/CaseNames.h"
#include "tests/support/SmallMeshes.h"
#include "undo/ObjActionRecorderImpl.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel {
namespace {

// Checks how per-vertex tensors are smoothed, turned into normals, and carried through vertex
// edits with undo and redo. The smoothing tests fill the tensors by hand or with SetQuadrics, run
// a pass, and compare tensors or normals with values worked out by hand. The later tests put a
// different number in each tensor, so that a[0] tells which vertex it came from after a remap,
// resize, duplication or copy. Tensors are indexed by vertex id, so their count follows the id
// span and not the number of vertices.
Tensor Sq(float x, float y, float z) {
    Tensor t;
    t.Square(FVector(x, y, z));
    return t;
}

// The tolerance is tight because the expected values are fractions such as 0.25 and 0.5, which
// binary floating point holds exactly.
void ExpectTensor(const Tensor& got, const Tensor& want) {
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(got.a[i], want.a[i], 1e-12) << "element " << i;
}

// A symmetric 3 by 3 matrix is stored as six elements, with the diagonal at 0, 3 and 5. The other
// three are left as constructed and count as zero.
Tensor Diag(double x, double y, double z) {
    Tensor t;
    t.a[0] = x;
    t.a[3] = y;
    t.a[5] = z;
    return t;
}

struct KCase {
    const char* name;
    bool weighted;
    float weight;
    Tensor expected; // vertex 0 after one pass
};

class QuadWeightsBlendTest : public testing::TestWithParam<KCase> {};

TEST_P(QuadWeightsBlendTest, VertexMovesTowardsItsFanSumByK) {
    // The unit quad (0,1,2), (0,2,3), both faces of twice-area 1. Vertex 0's fan adds T2 + T1 from
    // face 0 and T3 + T2 from face 1: S = diag(0, 2, 2) for the tensors below, trace 4.
    auto obj = test::MakeUnitQuad();
    QuadWeights* q = QuadWeights::GetOrCreate(obj.get());
    // Set by hand instead of through SetQuadrics, so that the four tensors differ and the fan sum
    // can be followed on paper.
    q->tensors.SetCount(4);
    q->tensors[0] = Sq(1, 0, 0);
    q->tensors[1] = Sq(0, 1, 0);
    q->tensors[2] = Sq(0, 0, 1);
    q->tensors[3] = Sq(0, 1, 0);
    // One weight per vertex. Only vertex 0 varies between the cases; the others have weight 0 and
    // must keep their tensors in a weighted pass.
    const float w[4] = {GetParam().weight, 0, 0, 0};
    q->Smoothing(obj.get(), GetParam().weighted ? w : nullptr);
    ExpectTensor(q->tensors[0], GetParam().expected);
    if (GetParam().weighted) ExpectTensor(q->tensors[1], Sq(0, 1, 0)); // weight 0 keeps it
}

// k = 0.5 without weights: half of T0 plus half of S / 4; weight 1 takes S / 4; weight 0 keeps T0.
INSTANTIATE_TEST_SUITE_P(Weights, QuadWeightsBlendTest,
                         testing::Values(KCase{"NoWeights", false, 0, Diag(0.5, 0.25, 0.25)},
                                         KCase{"WeightOne", true, 1, Diag(0, 0.5, 0.5)},
                                         KCase{"WeightZero", true, 0, Diag(1, 0, 0)},
                                         KCase{"WeightHalf", true, 0.5f, Diag(0.5, 0.25, 0.25)}),
                         test::CaseName());

// Every face of the grid points along z, so all tensors are equal, blending them changes nothing,
// and the normals must come out as (0, 0, 1). Both arrays hold one entry per vertex id.
TEST(QuadWeightsTest, FlatAreaKeepsItsNormals) {
    auto obj = test::MakeFlatGrid(3);
    QuadWeights* q = QuadWeights::GetOrCreate(obj.get());
    q->SetQuadrics(obj.get());
    ASSERT_EQ(q->tensors.Count(), obj->GetVIndSpan());
    q->SmoothNormals(obj.get(), nullptr);
    ASSERT_EQ(obj->norms.normals.Count(), obj->GetVIndSpan());
    for (const FVector& n : obj->norms.normals) {
        EXPECT_NEAR(n.x, 0.0f, 1e-6f);
        EXPECT_NEAR(n.y, 0.0f, 1e-6f);
        EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    }
    EXPECT_TRUE(obj->norms.normalsValid);
}

struct TurnCase {
    const char* name;
    FVector axis; // every tensor is the square of this axis; the grid's normals are (0, 0, 1)
};

class QuadWeightsTurnTest : public testing::TestWithParam<TurnCase> {};

// Squaring an axis loses its sign, since v and -v give the same tensor, so the eigenvector may
// point either way. The old normal decides which way the new one faces.
TEST_P(QuadWeightsTurnTest, EigenvectorIsTurnedToTheOldNormal) {
    auto obj = test::MakeFlatGrid(2);
    QuadWeights* q = QuadWeights::GetOrCreate(obj.get());
    q->SetQuadrics(obj.get());
    const FVector a = GetParam().axis;
    for (Tensor& t : q->tensors)
        t.Square(a);
    q->SmoothNormals(obj.get(), nullptr); // equal unit tensors: the pass keeps them
    // Asked from the same tensor the pass used, so the expected value has the solver's own sign
    // and the test need not assume one.
    const FVector e = q->tensors[0].EigenVector(2, nullptr);
    const FVector old(0, 0, 1);
    const FVector want = e * old > 0.0f ? e : e * -1.0f; // exactly perpendicular: turned round
    for (const FVector& n : obj->norms.normals) {
        EXPECT_NEAR(n.x, want.x, 1e-6f);
        EXPECT_NEAR(n.y, want.y, 1e-6f);
        EXPECT_NEAR(n.z, want.z, 1e-6f);
    }
}

// Against the old normal the axes give 0.8, -0.8 and 0. The last one pins down the tie, where the
// comparison with zero is strict.
INSTANTIATE_TEST_SUITE_P(Axes, QuadWeightsTurnTest,
                         testing::Values(TurnCase{"Tilted", FVector(0.6f, 0, 0.8f)},
                                         TurnCase{"Against", FVector(0, 0.6f, -0.8f)},
                                         TurnCase{"Perpendicular", FVector(1, 0, 0)}),
                         test::CaseName());

// Gives the result as plain numbers, without asking EigenVector: the axis (0, 0.6, -0.8) points
// away from (0, 0, 1) and must come out as (0, -0.6, 0.8).
TEST(QuadWeightsTest, EigenvectorAgainstTheNormalIsTurned) {
    auto obj = test::MakeFlatGrid(1);
    QuadWeights* q = QuadWeights::GetOrCreate(obj.get());
    q->SetQuadrics(obj.get());
    for (Tensor& t : q->tensors)
        t.Square(FVector(0, 0.6f, -0.8f));
    q->SmoothNormals(obj.get(), nullptr);
    for (const FVector& n : obj->norms.normals) {
        EXPECT_NEAR(n.y, -0.6f, 1e-6f);
        EXPECT_NEAR(n.z, 0.8f, 1e-6f);
    }
}

TEST(QuadWeightsTest, VertexIdSpanBeyondVertexCount) {
    // Positions 3 and 4 are used by no face: 4 vertices over the id span 6.
    DuTrans obj;
    const FVector pos[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {9, 9, 9}, {9, 9, 9}, {0, 1, 0}};
    obj.verts = TAry<FVector>(aryptr<const FVector>(pos, 6));
    // The faces use ids 0, 1, 2 and 5: four vertices, but a highest id of 5 and so a span of 6. An
    // array sized by the vertex count would have no entry for id 5.
    const IVector faces[2] = {IVector(0, 1, 2), IVector(0, 2, 5)};
    ASSERT_EQ(obj.AddFaces(aryptr<const IVector>(faces, 2)), 2);
    ASSERT_EQ(obj.GetNumVerts(), 4);
    ASSERT_EQ(obj.GetVIndSpan(), 6);
    QuadWeights* q = QuadWeights::GetOrCreate(&obj);
    q->SetQuadrics(&obj);
    EXPECT_EQ(q->tensors.Count(), 6);
    ExpectTensor(q->tensors[5], Sq(0, 0, 1));
    // The weights are looked up by vertex id as well, so the caller must supply six of them and
    // not four.
    const std::vector<float> w(6, 1.0f);
    q->SmoothNormals(&obj, w.data());
    EXPECT_NEAR(obj.norms.normals[5].z, 1.0f, 1e-6f);
    // Tensors cut short (an older, lower resolution) are grown to the span before a pass.
    q->tensors.SetCount(3);
    q->Smoothing(&obj, nullptr);
    EXPECT_EQ(q->tensors.Count(), 6);
}

TEST(QuadWeightsTest, RecordedRemapIsUndoneAndRedone) {
    auto obj = test::MakeUnitQuad();
    QuadWeights* q = QuadWeights::GetOrCreate(obj.get());
    q->tensors.SetCount(4);
    for (int i = 0; i < 4; i++)
        q->tensors[i] = Diag(i, 0, 0);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    TAry<DuVert*> vlist;
    obj->GetIndVertList(vlist);
    // A full reversal exposes a remap that overwrites its own source. Copying in place from the
    // front would give 3, 2, 2, 3 instead of 3, 2, 1, 0.
    TAry<int> remap = {3, 2, 1, 0}; // vertex k takes the tensor of remap[k]
    aryptr<DuVert*> vl = vlist.View();
    aryptr<int> rm = remap.View();
    q->RemapVertProps(vl, rm, &rec);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(q->tensors[i].a[0], double(3 - i));
    // The whole remap is one action, so a single Undo brings back all four tensors.
    ASSERT_EQ(rec.NumActions(), 1);
    EXPECT_EQ(rec.GetChannels(), GetQuadWeightsChannel());
    rec.Undo();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(q->tensors[i].a[0], double(i));
    rec.Redo();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(q->tensors[i].a[0], double(3 - i));
}

struct ResizeCase {
    const char* name;
    int to;
};

class QuadWeightsResizeTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(QuadWeightsResizeTest, RecordedResizeIsUndoneAndRedone) {
    auto obj = test::MakeUnitQuad();
    QuadWeights* q = QuadWeights::GetOrCreate(obj.get());
    q->tensors.SetCount(4);
    // Starting at 1 keeps every original tensor different from the zero tensors that growing adds,
    // so a lost value cannot pass for a restored one.
    for (int i = 0; i < 4; i++)
        q->tensors[i] = Diag(i + 1, 0, 0);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    q->SetNumVertProps(GetParam().to, true, &rec);
    ASSERT_EQ(q->tensors.Count(), GetParam().to);
    // Runs only when the array grew: going from 4 to 7 must add three zero tensors.
    for (int i = 4; i < GetParam().to; i++)
        ExpectTensor(q->tensors[i], Tensor());
    // After shrinking to 2 or 0 the removed tensors exist only in the recorded action, so undo
    // must bring back their values and not just the count.
    rec.Undo();
    ASSERT_EQ(q->tensors.Count(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(q->tensors[i].a[0], double(i + 1));
    rec.Redo();
    EXPECT_EQ(q->tensors.Count(), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Counts, QuadWeightsResizeTest,
                         testing::Values(ResizeCase{"Grow", 7}, ResizeCase{"Shrink", 2},
                                         ResizeCase{"ToZero", 0}),
                         test::CaseName());

TEST(QuadWeightsTest, DuplicatesBlendAndAreRecorded) {
    auto obj = test::MakeUnitQuad();
    QuadWeights* q = QuadWeights::GetOrCreate(obj.get());
    q->tensors.SetCount(4);
    for (int i = 0; i < 4; i++)
        q->tensors[i] = Diag(i, 0, 0);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    TAry<PropDupInfo> info(1);
    // Blends vertices 1, 3 and 0 with weights 0.5, 0.5 and 0: 0.5 * 1 + 0.5 * 3 + 0 * 0 = 2. The
    // result is appended as entry 4, and undo removes it again.
    info[0] = PropDupInfo{1, 3, 0, 0.5f, 0.5f, 0.0f};
    aryptr<PropDupInfo> iv = info.View();
    q->DupVertProps(iv, &rec);
    ASSERT_EQ(q->tensors.Count(), 5);
    EXPECT_DOUBLE_EQ(q->tensors[4].a[0], 2.0);
    rec.Undo();
    EXPECT_EQ(q->tensors.Count(), 4);
}

TEST(QuadWeightsTest, CopiesFollowTheVertexCorrespondence) {
    auto src = test::MakeUnitQuad();
    auto dst = test::MakeUnitTriangle();
    QuadWeights* q = QuadWeights::GetOrCreate(src.get());
    q->tensors.SetCount(4);
    for (int i = 0; i < 4; i++)
        q->tensors[i] = Diag(i + 1, 0, 0);
    DuTriangCopyInfo info;
    info.numDstVerts = 3;
    // The two lists are read in pairs: destination 0 takes source 3, whose value is 4, and
    // destination 2 takes source 1, whose value is 2. Destination 1 is in neither pair.
    info.vertDst = {0, 2};
    info.vertSrc = {3, 1};
    q->Copy(info, src.get(), dst.get());
    QuadWeights* d = QuadWeights::GetOrCreate(dst.get());
    ASSERT_EQ(d->tensors.Count(), 3);
    EXPECT_EQ(d->tensors[0].a[0], 4.0);
    EXPECT_EQ(d->tensors[1].a[0], 0.0); // no source: zero
    EXPECT_EQ(d->tensors[2].a[0], 2.0);
    // Asking again returns the object already attached to the source, so the copy has not replaced
    // it.
    EXPECT_EQ(QuadWeights::GetOrCreate(src.get()), q);
    EXPECT_EQ(d->CastTo(GUID()), nullptr);
}

} // namespace
} // namespace zel
