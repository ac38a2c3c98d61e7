// The object's data beside the mesh: normals, parts and textures, images, the random source.

#include "MeshShapes.h"
#include "MeshTestUtil.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/KnuthRandom.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshMeasures.h"
#include "platform/core/mesh/MeshTopology.h"
#include "platform/core/mesh/ObjParts.h"
#include "platform/core/mesh/Snap.h"
#include "platform/core/mesh/TxtInfo.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace zel;

namespace {

// Exercises the data kept beside the faces: normals, edge distances, parts with counted textures,
// texture coordinates, parameter sets, images and random numbers. Small meshes with known geometry
// give results that can be worked out by hand. Derived data such as normals is computed again
// after a setting changes and before it is read. The texture tests follow reference counts through
// copies and clearing, so the order of AddRef, SetTexture and Release matters there. The
// PartCoords tests share a fixture that is built afresh for each test.
TEST(MeshNormals, FaceNormalsPointOutOfAClosedSphere) {
    auto o = meshtest::Build(meshtest::Sphere(6, 8));
    o->norms.ComputeFaceNorms(false);
    // The array is addressed by face id, so its length is the span of ids.
    ASSERT_EQ(o->norms.faceNormals.Count(), o->GetFIndSpan());
    for (DuFace* f : meshtest::Faces(*o)) {
        FVector c = (o->verts[f->v[0]->id] + o->verts[f->v[1]->id] + o->verts[f->v[2]->id]) * (1.0f / 3);
        const FVector& n = o->norms.faceNormals[f->id];
        EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
        // The sphere surrounds the origin, so a face's centroid also serves as its outward
        // direction. n * c is the dot product, positive when the normal points the same way.
        EXPECT_GT(n * c, 0.0f) << "face " << f->id;
    }
}

TEST(MeshNormals, SmoothingAngleAndGroupsDecideWhichFacesBlend) {
    // A roof: two faces meeting at 90 degrees along the ridge 0-1.
    meshtest::Shape roof{"Roof", {{0, 0, 1}, {1, 0, 1}, {0, -1, 0}, {0, 1, 0}}, {0, 2, 1, 0, 1, 3}};
    // The faces have normals along (0, -1, 1) and (0, 1, 1). Their dot product is 0, which is the
    // 90 degree crease that the two angles below lie on either side of.
    auto o = meshtest::Build(roof);
    o->norms.angle = 45.0f; // below the crease: corners keep their face normal
    o->norms.ComputeNorms(false);
    FVector a, b, c;
    // a, b and c belong to the corners of face 0 in order, that is to vertices 0, 2 and 1. So a
    // lies on the ridge and b does not.
    o->norms.GetNormals(o->GetFaceList(), a, b, c);
    EXPECT_EQ(a, o->norms.faceNormals[0]);
    o->norms.angle = 100.0f; // above: the ridge corners blend both faces
    o->norms.ComputeNorms(false);
    o->norms.GetNormals(o->GetFaceList(), a, b, c);
    // The two unit normals add up to a vector along z, so the blended ridge normal is (0, 0, 1).
    FVector mid = o->norms.faceNormals[0] + o->norms.faceNormals[1];
    mid = mid * (1.0f / mid.Length());
    EXPECT_NEAR((a - mid).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(b, o->norms.faceNormals[0]); // vertex 2 has one face only
    // Groups sharing no bit: not smooth, whatever the angle.
    o->norms.smoothIds = TAry<uint32_t>{1u, 2u};
    // 1 & 2 is 0, so the ridge stays sharp although the angle is still the 100 degrees that
    // blended it before.
    o->norms.ComputeNorms(false);
    o->norms.GetNormals(o->GetFaceList(), a, b, c);
    EXPECT_EQ(a, o->norms.faceNormals[0]);
    // 180 degrees without groups: one normal per vertex, at the vertex id.
    o->norms.smoothIds.Free();
    o->norms.angle = 180.0f;
    o->norms.ComputeNorms(false);
    // Face 1 uses the vertices 0, 1 and 3, and its normal indices are the same numbers. Other
    // settings may need several normals per vertex, so code must not take this identity for
    // granted.
    EXPECT_EQ(o->norms.normIdx[1], IVector(0, 1, 3));
    EXPECT_EQ(o->norms.normals.Count(), o->GetVIndSpan());
}

TEST(MeshNormals, AssignmentCopiesBothSettings) {
    auto a = meshtest::Build(meshtest::Sphere(4, 4));
    auto b = meshtest::Build(meshtest::Sphere(4, 4));
    a->norms.angle = 30.0f;
    a->norms.second = 2.5f;
    // One entry would not cover all faces, but no normals are computed here; the array only has to
    // arrive in b.
    a->norms.smoothIds = TAry<uint32_t>{4u};
    b->norms = a->norms;
    EXPECT_EQ(b->norms.angle, 30.0f);
    EXPECT_EQ(b->norms.second, 2.5f);
    EXPECT_EQ(b->norms.smoothIds.Count(), 1);
}

TEST(MeshMeasures, DistanceMapFollowsTheEdges) {
    // A 2x2 grid over the unit square beside a separate triangle that no path reaches.
    meshtest::Shape s = meshtest::Grid(2, 2);
    // The grid takes the vertex ids 0 to 8, so the separate triangle gets 9 to 11.
    s.positions.insert(s.positions.end(), {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}});
    s.indices.insert(s.indices.end(), {9, 10, 11});
    auto o = meshtest::Build(s);
    std::vector<DuVert*> v = meshtest::Verts(*o);
    TAry<float> d;
    DuVert* src[1] = {v[0]};
    GetDistMap(o.get(), aryptr<DuVert* const>(src, 1), o->verts, d);
    ASSERT_EQ(d.Count(), 12);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_FLOAT_EQ(d[2], 1.0f);                   // two steps along the bottom edge
    EXPECT_FLOAT_EQ(d[8], 2.0f * std::sqrt(0.5f)); // two diagonals
    // Vertex 5 is at (1, 0.5), about 1.118 away in a straight line. The map travels along edges
    // only, which gives 0.7071 + 0.5 = 1.2071.
    EXPECT_FLOAT_EQ(d[5], std::sqrt(0.5f) + 0.5f); // a diagonal, then one step right
    // FLT_MAX marks a vertex no path reaches; callers must test for it before doing arithmetic
    // with distances.
    EXPECT_EQ(d[10], FLT_MAX);
    // Corner weights: one triple per face id, each summing to 1.
    TAry<FVector> w;
    ComputeFWeights(*o, o->verts, w);
    ASSERT_EQ(w.Count(), o->GetFIndSpan());
    for (const FVector& x : w)
        EXPECT_NEAR(x.x + x.y + x.z, 1.0f, 1e-6f);
    EXPECT_NEAR(w[0].x, 0.25f, 1e-6f); // the 45-degree corner of a right triangle
}

TEST(MeshMeasures, FixHXMTriangRelinksTurnedFaces) {
    auto o = meshtest::Build(meshtest::Sphere(5, 6));
    EXPECT_FALSE(FixHXMTriang(o.get(), 13)); // nothing to repair
    for (DuFace* f : meshtest::Faces(*o)) {
        // Every face is turned, so the orientations still agree with each other; what gets lost is
        // the neighbour links, cleared on the next line.
        std::swap(f->v[1], f->v[2]);
        f->setneighs(nullptr, nullptr, nullptr);
    }
    // Makes sure the damage is noticed at all; otherwise the clean result after the repair would
    // prove nothing.
    EXPECT_NE(CheckMeshMessage(*o, CHECK_TOPOLOGY), "");
    EXPECT_TRUE(FixHXMTriang(o.get(), 13));
    EXPECT_EQ(meshtest::Check(*o), "");
    UpdateEdgeFlags(*o);
    // The sphere is closed, so once the links are restored each edge has a partner and no vertex
    // may be flagged.
    for (DuVert* v : meshtest::Verts(*o))
        EXPECT_FALSE(v->flags & VERT_BORDER);
}

TEST(MeshParts, TextureSlotsHoldReferencesAndCopiesShareThem) {
    // A new texture starts with a count of 0, and each slot that holds it adds one.
    TxtInfo* t = new TxtInfo;
    TxtInfo* bump = new TxtInfo;
    {
        ObjParts parts;
        ObjPart& p = parts.AddPart();
        p.SetTexture(t);
        p.SetTxt(TXT_BUMPMAP, bump);
        EXPECT_EQ(p.GetTxt(TXT_TEXTURE), t);
        EXPECT_EQ(p.GetTxt(TXT_LIGHTMAP), nullptr);
        EXPECT_EQ(p.GetTxt(TXT_NONE), nullptr);
        // A type outside the known slots yields null, so callers need no range check of their own.
        EXPECT_EQ(p.GetTxt(TextureType(7)), nullptr);
        ObjPart copy = p;
        EXPECT_EQ(t->RefCount(), 2);
        // Clearing a slot gives up only that part's reference; p keeps the texture, and the count
        // goes from 2 to 1.
        copy.SetTexture(nullptr);
        EXPECT_EQ(t->RefCount(), 1);
        t->AddRef(); // keep it past the parts
        // Without the extra references both textures would go with the parts at the end of this
        // block, and the reads below would use freed objects.
        bump->AddRef();
    }
    EXPECT_EQ(t->RefCount(), 1);
    // Release returns the remaining count. At 0 the last reference is gone and the pointer must
    // not be used again.
    EXPECT_EQ(t->Release(), 0);
    EXPECT_EQ(bump->Release(), 0);
}

TEST(MeshParts, ShrinkPartsDropsUnusedOnesAndRenumbersFaces) {
    ObjParts parts;
    for (const char* n : {"a", "b", "c"})
        parts.AddPart().name = n;
    // No face uses part 1. Dropping it moves part 2 down to index 1, so the face entries 2, 0, 2
    // must become 1, 0, 1.
    parts.faceParts = TAry<uint32_t>{2u, 0u, 2u};
    parts.ShrinkParts();
    ASSERT_EQ(parts.Count(), 2);
    EXPECT_EQ(parts[1].name, cstring("c"));
    EXPECT_EQ(parts.faceParts[0], 1u);
    EXPECT_EQ(parts.faceParts[1], 0u);
}

TEST(MeshParts, MasksCopyAndCompareTheNamedProperties) {
    TxtInfo* t = new TxtInfo;
    // The test's own reference keeps t alive until the last line, after both parts have let go of
    // it.
    t->AddRef();
    ObjPart a, b;
    b.name = "b";
    b.SetTexture(t);
    b.diffuse = FVector(1, 0, 0);
    EXPECT_FALSE(Compatible(a, b, PART_NAME));
    // The mask has a bit for each property on which the parts agree; name, texture and diffuse all
    // differ, so none of the three is set.
    EXPECT_EQ(GetCompatibleMask(a, b) & PartMask(PART_NAME | PART_TEXTURE | PART_DIFFUSE), PartMask(0));
    // The projector's mask: everything but the texture, the mapping and the scene id (2034).
    PartMask m(uint16_t(PART_ALL_PROPS & ~(PART_TEXTURE | PART_MAPPING | PART_SCENE_ID)));
    EXPECT_EQ(m.GetBits(), 2034);
    // The first part receives and the second gives. Properties left out of the mask stay as they
    // are, hence the null texture in a below.
    CopyPropsToFrom(a, b, m);
    EXPECT_EQ(a.name, cstring("b"));
    EXPECT_EQ(a.diffuse, FVector(1, 0, 0));
    EXPECT_EQ(a.GetTxt(TXT_TEXTURE), nullptr);
    EXPECT_TRUE(Compatible(a, b, m));
    EXPECT_FALSE(Compatible(a, b, PART_TEXTURE));
    CopyPropsToFrom(a, b, PART_TEXTURE);
    // Mapping and scene id were never copied, but both parts still have their defaults, so they
    // agree too.
    EXPECT_EQ(GetCompatibleMask(a, b), PartMask(PART_ALL_PROPS));
    // One reference each from the test, a and b.
    EXPECT_EQ(t->RefCount(), 3);
    a.SetTexture(nullptr);
    b.SetTexture(nullptr);
    EXPECT_EQ(t->Release(), 0);
}

// A strip of four faces in two parts whose texture coordinates are shared along the seam.
class PartCoords : public ::testing::Test {
protected:
    void SetUp() override {
        o = meshtest::Build(meshtest::Strip(2)); // 6 vertices, faces 0..3
        o->parts.AddPart().name = "left";
        o->parts.AddPart().name = "right";
        o->parts.faceParts = TAry<uint32_t>{0u, 0u, 1u, 1u};
        // One coordinate per vertex, with the vertex id as x. Whatever renumbering follows, a
        // coordinate's value still tells which vertex it came from.
        o->tcoords.SetCount(6);
        for (int i = 0; i < 6; i++)
            o->tcoords[i] = FPoint(float(i), 0);
    }
    std::unique_ptr<DuTrans> o;
};

TEST_F(PartCoords, FacesComeGroupedByPart) {
    o->parts.faceParts = TAry<uint32_t>{1u, 0u, 1u, 0u};
    TAry<DuFace*> faces;
    TAry<int> ends;
    // faces holds the faces part after part, and ends[i] is one past the last face of part i. Part
    // 0 is faces[0..1] with the ids 1 and 3; part 1 starts at ends[0] = 2 with the ids 0 and 2.
    o->parts.qGetParts(faces, ends, 2);
    ASSERT_EQ(ends.Count(), 2);
    EXPECT_EQ(ends[0], 2);
    EXPECT_EQ(ends[1], 4);
    EXPECT_EQ(faces[0]->id, 1);
    EXPECT_EQ(faces[1]->id, 3);
    EXPECT_EQ(faces[2]->id, 0);
    EXPECT_EQ(faces[3]->id, 2);
}

TEST_F(PartCoords, SharedCoordinatesAreCopiedPerPart) {
    // Turns the per-vertex coordinates into index triples per face, which is needed before two
    // faces can use different coordinates at the same vertex. At first each index equals the
    // vertex id.
    o->parts.MakeTxtCoordsPerCorner();
    ASSERT_EQ(o->tcIdx.Count(), 4);
    for (DuFace* f : meshtest::Faces(*o))
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(o->tcIdx[f->id][k], f->v[k]->id);
    EXPECT_FALSE(AreTcIdxPerPart(o.get())); // the seam vertices 1 and 4 serve both parts
    MakeTcIdxPerPart(o.get());
    EXPECT_TRUE(AreTcIdxPerPart(o.get()));
    // The two seam vertices each get a second copy: 6 + 2 = 8.
    EXPECT_EQ(o->tcoords.Count(), 8);
    // Compares values, not indices: the split may renumber the triples, but each corner must still
    // see its old coordinate.
    for (DuFace* f : meshtest::Faces(*o))
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(o->tcoords[o->tcIdx[f->id][k]], FPoint(float(f->v[k]->id), 0));
    // Moving a face to the other part maps its coordinates again.
    std::vector<DuFace*> f = meshtest::Faces(*o);
    DuFace* moved[1] = {f[1]};
    AssignToPartAndMap(o.get(), aryptr<DuFace* const>(moved, 1), 1);
    EXPECT_EQ(o->parts.faceParts[1], 1u);
    DuTrans* list[1] = {o.get()};
    TAry<uint8_t> per;
    // This overload takes several objects and also writes one flag per object to per.
    EXPECT_TRUE(AreTcIdxPerPart(aryptr<DuTrans* const>(list, 1), &per));
    EXPECT_EQ(per[0], 1);
    // Unused coordinates go, the triples follow.
    o->parts.ShrinkTxtCoords();
    // Four faces with three corners each can use at most 12 different coordinates.
    EXPECT_LE(o->tcoords.Count(), 12);
    for (DuFace* g : meshtest::Faces(*o))
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(o->tcoords[o->tcIdx[g->id][k]], FPoint(float(g->v[k]->id), 0));
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
}

TEST(MeshTextures, StaticFlagsAreDistinctAndComeBack) {
    uint32_t a = TxtInfo::StaticAllocFlag();
    uint32_t b = TxtInfo::StaticAllocFlag();
    EXPECT_NE(a, b);
    // Each flag is a bit of its own, so flags can be combined in one word.
    EXPECT_EQ(a & b, 0u);
    TxtInfo::StaticFreeFlag(a);
    EXPECT_EQ(TxtInfo::StaticAllocFlag(), a);
    // The flags are static and outlive this test, so both are given back; otherwise later callers
    // would have fewer to take.
    TxtInfo::StaticFreeFlag(a);
    TxtInfo::StaticFreeFlag(b);
    TxtInfo t;
    t.FlushRendererInfo();
    EXPECT_EQ(t.flushCount_, 1);
}

// Each row changes one field of a default parameter set; every field takes part in the comparison.
struct ParamsFieldCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(TxtInfoParams&);
};

void PrintTo(const ParamsFieldCase& c, std::ostream* os) {
    *os << c.name;
}

class TxtParamsFieldTest : public ::testing::TestWithParam<ParamsFieldCase> {};

TEST_P(TxtParamsFieldTest, OneFieldMakesTheSetsUnequal) {
    TxtInfoParams a, b;
    ASSERT_TRUE(a == b);
    GetParam().change(b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    // Swap exchanges that field too; a clone carries it.
    a.Swap(b);
    // a started with the defaults, so after the swap b must equal them and a must carry the
    // change. A field missing from Swap would fail here.
    EXPECT_TRUE(b == TxtInfoParams());
    EXPECT_FALSE(a == TxtInfoParams());
    TxtInfo t;
    t.params = a;
    // The clone arrives with a count of 0; refptr takes the first reference and gives it up at the
    // end of the test.
    refptr<TxtInfo> c(t.Clone());
    EXPECT_TRUE(c->params == a);
}

// Each row sets a value other than the default, which is 0 for the numbers and empty for the
// format. A new field needs a row here, or nothing checks that it takes part in comparison, swap
// and clone.
INSTANTIATE_TEST_SUITE_P(
    Fields, TxtParamsFieldTest,
    ::testing::Values(ParamsFieldCase{"Param1", [](TxtInfoParams& p) { p.param1 = 1; }},
                      ParamsFieldCase{"Param2", [](TxtInfoParams& p) { p.param2 = -1; }},
                      ParamsFieldCase{"Param3", [](TxtInfoParams& p) { p.param3 = 7; }},
                      ParamsFieldCase{"Param4", [](TxtInfoParams& p) { p.param4 = 2; }},
                      ParamsFieldCase{"Quality", [](TxtInfoParams& p) { p.quality = 75; }},
                      ParamsFieldCase{"Flag1", [](TxtInfoParams& p) { p.flag1 = 1; }},
                      ParamsFieldCase{"Flag2", [](TxtInfoParams& p) { p.flag2 = 1; }},
                      ParamsFieldCase{"DefaultFormat", [](TxtInfoParams& p) { p.defaultFormat = "jpeg"; }}),
    zel::test::CaseName());

TEST(MeshTextures, ParamsDefaultAndIntegerOrder) {
    TxtInfoParams p;
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(p.IntParam(k), 0);
    EXPECT_TRUE(p.defaultFormat.EmptyQ());
    p.param1 = 1;
    p.param2 = 2;
    p.param3 = 3;
    p.param4 = 4;
    p.quality = 5;
    // Indices 0 to 3 read param1 to param4, and index 4 reads quality.
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(p.IntParam(k), k + 1);
    TxtInfoParams q = p;
    q.defaultFormat = "jpeg";
    p.defaultFormat = "JPEG";
    EXPECT_TRUE(p != q) << "format names compare byte by byte";
}

TEST(MeshTextures, CloneCopiesNameFlagParamsAndIdButNotCountOrFlagBits) {
    TxtInfo t;
    t.name = "wood.jpg";
    t.fromResources = 1;
    t.selected = 1;
    // The value needs 33 bits, so passing it through a 32-bit integer would change it and fail the
    // comparison.
    t.sceneId = 0x123456789ull;
    t.flags = 4;
    t.params.param3 = -8;
    t.params.quality = 60;
    t.params.flag1 = 1;
    t.params.defaultFormat = "jpeg";
    // Raises the count of t to 1, so the clone's 0 below shows that the count is not copied.
    t.AddRef();
    TxtInfo* c = t.Clone();
    EXPECT_EQ(c->RefCount(), 0);
    refptr<TxtInfo> held(c);
    EXPECT_EQ(c->name, t.name);
    EXPECT_EQ(c->fromResources, 1);
    EXPECT_EQ(c->selected, 1);
    EXPECT_EQ(c->sceneId, t.sceneId);
    EXPECT_EQ(c->flags, 0u);
    EXPECT_TRUE(c->params == t.params);
    EXPECT_EQ(c->params.defaultFormat, cstring("jpeg"));
    // The clone's parameters are its own.
    c->params.defaultFormat = "mxn";
    EXPECT_EQ(t.params.defaultFormat, cstring("jpeg"));
}

TEST(MeshImages, SnapAddressesPixelsAndRefusesBadSizes) {
    Snap s(4, 3, 3);
    // 4 pixels of 3 bytes make a row of 12, and 3 rows make 36.
    EXPECT_EQ(s.RowBytes(), 12);
    EXPECT_EQ(s.Bytes(), 36u);
    *s.At(3, 2) = 7;
    // Pixel (3, 2) starts at 2 * 12 + 3 * 3 = 33, the first of the last three bytes.
    EXPECT_EQ(s.Pixels()[35 - 2], 7);
    EXPECT_THROW(Snap(-1, 2, 1), ErrorX);
    EXPECT_THROW(Snap(2, 2, 0), ErrorX);
    // 65536 * 65536 * 4 is 2 to the power 34, too large for a 32-bit size, so it must be refused
    // before the product can wrap to a small number.
    EXPECT_THROW(Snap(1 << 16, 1 << 16, 4), ErrorX);
}

TEST(MeshRandom, RefillIsDeterministicUniformAndInRange) {
    // a and b share a seed and must agree number for number; c has another seed and must not match
    // a at any position.
    KnuthRandom a(0), b(0), c(1);
    double x[200], y[200], z[200];
    a.Refill(x, 200);
    b.Refill(y, 200);
    c.Refill(z, 200);
    double sum = 0;
    int same = 0;
    for (int i = 0; i < 200; i++) {
        EXPECT_GE(x[i], 0.0);
        EXPECT_LT(x[i], 1.0);
        EXPECT_EQ(x[i], y[i]);
        same += x[i] == z[i];
        sum += x[i];
    }
    EXPECT_EQ(same, 0);
    // The mean of 200 uniform numbers lies within 0.5 +- 0.1 with overwhelming probability; the
    // sequence is fixed, so this never flakes.
    EXPECT_NEAR(sum / 200, 0.5, 0.1);
    // The stream goes on where it stopped.
    a.Refill(x, 1);
    // Both generators have handed out 200 numbers, so each now gives its 201st.
    b.Refill(y, 1);
    EXPECT_EQ(x[0], y[0]);
}

} // namespace
