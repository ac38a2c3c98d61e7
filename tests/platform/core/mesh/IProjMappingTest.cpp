// The core's part of a projective mapping: ComputeTxtCoords over the point projection an
// implementation hands over, and the part's counted mapping slot.

#include "platform/core/mesh/IProjMapping.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "tests/support/FakeProjMapping.h"
#include "tests/support/SmallMeshes.h"

using namespace zel;

namespace {

// Projects along z: texture point = (x, y) + (10, 20).
FPoint Flat(IProjMapping&, const FVector& p) {
    return FPoint(p.x + 10, p.y + 20);
}

// The unit quad with face 0 in part 0 and face 1 in part 1.
std::unique_ptr<DuTrans> TwoPartQuad() {
    auto obj = test::MakeUnitQuad();
    obj->parts.AddPart();
    obj->parts.AddPart();
    obj->parts.faceParts.SetCount(2);
    obj->parts.faceParts[1] = 1;
    return obj;
}

FPoint CornerCoord(const DuTrans& o, int face, int corner) {
    return o.tcoords[o.tcIdx[face][corner]];
}

FVector CornerPos(const DuTrans& o, int face, int corner) {
    for (DuFace* f = o.GetFaceList(); f; f = f->next)
        if (f->id == face) return o.verts[f->v[corner]->id];
    return {};
}

TEST(IProjMapping, ComputeTxtCoordsProjectsTheCornersOfOnePart) {
    auto obj = TwoPartQuad();
    test::FakeProjMapping m(&Flat);
    m.ComputeTxtCoords(obj.get(), 1, nullptr);
    ASSERT_EQ(obj->tcIdx.Count(), 2);
    for (int k = 0; k < 3; k++) {
        FVector p = CornerPos(*obj, 1, k);
        EXPECT_EQ(CornerCoord(*obj, 1, k), FPoint(p.x + 10, p.y + 20)) << k;
        EXPECT_EQ(CornerCoord(*obj, 0, k), FPoint()) << k; // the other part: coordinate 0
    }
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
}

TEST(IProjMapping, ComputeTxtCoordsKeepsOtherCoordinatesAndFollowsTheFaceMask) {
    auto obj = TwoPartQuad();
    // Per-vertex coordinates before: they become triples, and part 0 keeps them.
    obj->tcoords.SetCount(4);
    for (int i = 0; i < 4; i++)
        obj->tcoords[i] = FPoint(float(i), -float(i));
    test::FakeProjMapping m(&Flat);
    IBitSet mask(2);
    bitptr faces(mask); // face 1 left out by the mask
    m.ComputeTxtCoords(obj.get(), 1, &faces);
    ASSERT_EQ(obj->tcIdx.Count(), 2);
    FPoint before = CornerCoord(*obj, 1, 0);
    faces.Set(1);
    m.ComputeTxtCoords(obj.get(), 1, &faces);
    FVector p = CornerPos(*obj, 1, 0);
    EXPECT_EQ(CornerCoord(*obj, 1, 0), FPoint(p.x + 10, p.y + 20));
    EXPECT_NE(before, CornerCoord(*obj, 1, 0));
    for (int k = 0; k < 3; k++) {
        FVector q = CornerPos(*obj, 0, k);
        int id = q.x == 0 ? (q.y == 0 ? 0 : 3) : (q.y == 0 ? 1 : 2);
        EXPECT_EQ(CornerCoord(*obj, 0, k), FPoint(float(id), -float(id))) << k;
    }
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
}

TEST(IProjMapping, WithoutAProjectionNothingChanges) {
    auto obj = TwoPartQuad();
    test::FakeProjMapping m;
    m.ComputeTxtCoords(obj.get(), 1, nullptr);
    m.ComputeTxtCoords(nullptr, 0, nullptr);
    EXPECT_TRUE(obj->tcIdx.EmptyQ());
    EXPECT_TRUE(obj->tcoords.EmptyQ());
}

TEST(IProjMapping, APartHoldsOneCountedReference) {
    int deletedBefore = test::FakeProjMapping::deleted;
    auto* m = new test::FakeProjMapping;
    {
        ObjPart part;
        part.SetMapping(m);
        EXPECT_EQ(m->refs, 1);
        ObjPart copy(part); // copies share the mapping
        EXPECT_EQ(copy.GetMapping(), m);
        EXPECT_EQ(m->refs, 2);
        part.SetMapping(nullptr);
        EXPECT_EQ(m->refs, 1);
    }
    EXPECT_EQ(test::FakeProjMapping::deleted, deletedBefore + 1);
}

} // namespace
