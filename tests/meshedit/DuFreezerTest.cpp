// The face-tree freezer over hand-built meshes: the record layout, the edge tables, shared edge
// vertices by level, reuse of the root and of replaced face ids, degenerate faces, the root's flag
// bits and attributes on new faces, texture coordinates per vertex and per corner (textured and
// untextured parts), selection weights, interpolation and snapping, and Finish's box, cached-state
// bits and vertex selection.

#include "tests/meshedit/FreezerScene.h"

#include "meshedit/FrEdgeHash.h"
#include "platform/core/HashPrime.h"

#include <cstddef>
#include <functional>
#include <string>

namespace zel::test {
namespace {

// ---- record and tables --------------------------------------------------------------------------

TEST(FrVertLayout, FieldsInTheirOrder) {
    // Only the normal is pinned to an exact offset, zero. The later fields are compared pairwise,
    // so a changed size or padding passes while a swap of two fields fails.
    EXPECT_EQ(offsetof(FrVert, normal), 0u);
    EXPECT_LT(offsetof(FrVert, normal), offsetof(FrVert, tcoord));
    EXPECT_LT(offsetof(FrVert, tcoord), offsetof(FrVert, color));
    EXPECT_LT(offsetof(FrVert, color), offsetof(FrVert, position));
    EXPECT_LT(offsetof(FrVert, position), offsetof(FrVert, user));
    EXPECT_LT(offsetof(FrVert, user), offsetof(FrVert, vert));
    EXPECT_LT(offsetof(FrVert, vert), offsetof(FrVert, txtIdx));
    EXPECT_LT(offsetof(FrVert, txtIdx), offsetof(FrVert, weight));
}

// The hash column holds finished numbers instead of calling the key code, so an error in the
// formula cannot appear on both sides of the comparison.
struct HashRow {
    const char* name;
    int a, b, level;
    uint32_t hash; // worked out by hand from the key formula
};

// gtest prints a parameter through this operator when a case fails. Without it the report would
// show the raw bytes of the struct, including a pointer value.
std::ostream& operator<<(std::ostream& os, const HashRow& r) {
    return os << r.name;
}

class EdgeKeyHash : public ::testing::TestWithParam<HashRow> {};

TEST_P(EdgeKeyHash, FollowsTheKeyFormula) {
    const HashRow& r = GetParam();
    // The row LowerLast shows the layout: for ids 2 and 1 the larger goes above the low 11 bits
    // and the smaller into them, 2 * 2048 + 1 = 4097.
    EXPECT_EQ(FrEdgeKeyHash(FrEdgeKey::Of(r.a, r.b, r.level)), r.hash);
    EXPECT_EQ(FrEdgeKeyHash(FrEdgeKey::Of(r.b, r.a, r.level)), r.hash); // either order
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EdgeKeyHash,
    ::testing::Values(HashRow{"Zero", 0, 0, 0, 0},
                      // ((2 | 0) << 11) | 1
                      HashRow{"LowerLast", 2, 1, 0, 4097},
                      // ((5 | 1 << 11) << 11) | 3 = 2053 * 2048 + 3
                      HashRow{"LevelBetween", 5, 3, 1, 4204547},
                      // ids keep their low 11 bits: 4096 -> 0, 2049 -> 1; (2 << 11) << 11 | 1
                      HashRow{"IdsMasked", 2049, 4096, 2, 8388609},
                      // (9 | 1 << 31) << 11 wraps to 9 << 11 in 32 bits; | 7
                      HashRow{"Wraps", 7, 9, 1 << 20, 18439}),
    [](const ::testing::TestParamInfo<HashRow>& i) { return std::string(i.param.name); });

// Equal hashes put two keys in one bucket, so a lookup has to compare the whole key. A table that
// trusted the hash alone would return the first entry for both edges and merge two unrelated
// midpoints.
TEST(EdgeTable, KeysSharingABucketKeepTheirOwnEntries) {
    FrEdgeHash<int> h;
    bool added = false;
    // The second argument is the value stored if the key is new, and the last one reports whether
    // it was. The same flag variable is reused below, so it must be read before the next call.
    h.FindOrAdd(FrEdgeKey::Of(3, 5, 0), 1, added);
    EXPECT_TRUE(added);
    // 5 + 0x800 agrees with 5 in its low 11 bits: same hash, another key.
    ASSERT_EQ(FrEdgeKeyHash(FrEdgeKey::Of(3, 5 + 0x800, 0)), FrEdgeKeyHash(FrEdgeKey::Of(3, 5, 0)));
    // The second key lands in the occupied bucket and must still count as new, because nothing but
    // the masked bits of the id agree.
    h.FindOrAdd(FrEdgeKey::Of(3, 5 + 0x800, 0), 2, added);
    EXPECT_TRUE(added);
    EXPECT_EQ(*h.Find(FrEdgeKey::Of(5, 3, 0)), 1);
    EXPECT_EQ(*h.Find(FrEdgeKey::Of(3, 5 + 0x800, 0)), 2);
    EXPECT_EQ(h.Find(FrEdgeKey::Of(3, 5, 1)), nullptr); // another level
    // The key exists under the reversed corner order, so the stored 1 comes back and the offered 9
    // is discarded. The count stays at the two entries added above.
    EXPECT_EQ(h.FindOrAdd(FrEdgeKey::Of(5, 3, 0), 9, added), 1);
    EXPECT_FALSE(added);
    EXPECT_EQ(h.Count(), 2);
}

TEST(EdgeTable, RehashesPastTwiceTheBuckets) {
    FrEdgeHash<int> h;
    // Taking the starting size from the prime table keeps the test valid if the smallest prime
    // changes; the limits below are all expressed through it.
    const int start = int(FindHashPrime(0));
    ASSERT_EQ(h.BucketCount(), start);
    bool added = false;
    // The pairs (i, i + 1) are all different, so this makes exactly 2 * start entries and no call
    // finds an earlier one.
    for (int i = 0; i < 2 * start; i++)
        h.FindOrAdd(FrEdgeKey::Of(i, i + 1, 0), i, added);
    EXPECT_EQ(h.BucketCount(), start); // exactly twice: not yet
    // The pair (-1, 0) cannot equal a pair from the loop, which starts at id 0. It is therefore
    // entry 2 * start + 1, the first one past the limit, and it moves the table to the next prime.
    h.FindOrAdd(FrEdgeKey::Of(-1, 0, 0), -1, added);
    EXPECT_EQ(h.BucketCount(), int(FindNextHashPrime(uint32_t(start))));
    // Growing changes the bucket an entry belongs to, so the old keys are looked up again. A
    // rehash that lost or misplaced entries would return null or another value here.
    for (int i = 0; i < 2 * start; i++)
        ASSERT_EQ(*h.Find(FrEdgeKey::Of(i, i + 1, 0)), i) << i;
    // Reserve picks the prime for the requested size directly instead of stepping through the
    // growth sequence, and it must carry the existing entries along.
    h.Reserve(1000);
    EXPECT_EQ(h.BucketCount(), int(FindHashPrime(1000)));
    EXPECT_EQ(*h.Find(FrEdgeKey::Of(-1, 0, 0)), -1);
    h.Reserve(10); // never narrows
    EXPECT_EQ(h.BucketCount(), int(FindHashPrime(1000)));
}

// ---- shared edge vertices -----------------------------------------------------------------------

struct SharedRow {
    // Equal levels let the second face take the first one's midpoint, giving one new vertex.
    // Different levels give two vertices at the same position, since the level is part of the edge
    // key.
    const char* name;
    int level0, level1; // the levels at which faces 0 and 1 split the diagonal
    int newVerts;
};

std::ostream& operator<<(std::ostream& os, const SharedRow& r) {
    return os << r.name;
}

// The parameter comes in through WithParamInterface because FreezerTest already supplies the gtest
// base class; TestWithParam would bring in a second one.
class SharedEdgeVerts : public FreezerTest, public ::testing::WithParamInterface<SharedRow> {};

// The quad's faces (0, 1, 2) and (0, 2, 3) share the diagonal 0-2: corner 2 -> 0 of face 0 and
// corner 0 -> 1 of face 1.
TEST_P(SharedEdgeVerts, ByEdgeAndLevel) {
    const SharedRow& row = GetParam();
    auto o = MakeUnitQuad();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    DuFace* f0 = FaceById(o.get(), 0);
    DuFace* f1 = FaceById(o.get(), 1);
    // The first split always has to make its vertex, as the edge table holds nothing for the
    // diagonal yet.
    const EdgeSplit s0 = SplitEdge(fz, f0, 2, row.level0);
    EXPECT_TRUE(s0.made);
    EXPECT_TRUE(fz.HaveChildQ(s0.corner[0], s0.corner[2], row.level0));
    // This is asked before face 1 is touched, so the answer depends on face 0's split alone. With
    // levels 1 and 2 it is false even though the edge already has a child at level 1.
    EXPECT_EQ(fz.HaveChildQ(s0.corner[0], s0.corner[2], row.level1), row.level0 == row.level1);
    const EdgeSplit s1 = SplitEdge(fz, f1, 0, row.level1);
    // The second split reports a new vertex only when the levels differ; otherwise it finds the
    // entry left by face 0, although its corners run along the edge in the opposite direction.
    EXPECT_EQ(s1.made, row.newVerts == 2);
    EXPECT_EQ(s0.mid.vert == s1.mid.vert, row.newVerts == 1);
    // The position is the same in both rows: halfway from (0, 0, 0) to (1, 1, 0), whether the
    // vertex was found or made.
    EXPECT_EQ(s1.mid.position, FVector(0.5f, 0.5f, 0));
    fz.Finish(true);
    EXPECT_EQ(o->GetNumFaces(), 4);
    // The live vertex count and the length of the position array are checked separately. Their
    // equality shows that the array has no unused slots after Finish.
    EXPECT_EQ(o->GetNumVerts(), 4 + row.newVerts);
    EXPECT_EQ(o->verts.Count(), 4 + row.newVerts);
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
}

INSTANTIATE_TEST_SUITE_P(Levels, SharedEdgeVerts,
                         ::testing::Values(SharedRow{"SameLevel", 1, 1, 1},
                                           SharedRow{"DifferentLevels", 1, 2, 2}),
                         [](const ::testing::TestParamInfo<SharedRow>& i) {
                             return std::string(i.param.name);
                         });

// ---- faces: the root, degenerate faces, id reuse, flags -----------------------------------------

TEST_F(FreezerTest, AddFaceWithTheRootsCornersAnswersTheRoot) {
    auto o = MakeUnitQuad();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    DuFace* f1 = FaceById(o.get(), 1);
    DuFace* root = FaceById(o.get(), 0);
    // Face 1 is listed before the root so that the root is the last entry. The order matters:
    // giving the root back shortens the list only from its end.
    f1->flags |= kReplaced;
    fz.replaced.Add(f1);
    root->flags |= kReplaced;
    fz.replaced.Add(root);
    fz.SetRootFace(root);
    FrVert r[3];
    fz.GetFace(root, r[0], r[1], r[2]);
    // These two values are taken before the call because giving the root back must neither create
    // a face nor use up an id.
    const int facesBefore = o->GetNumFaces();
    const int next = fz.GetNextFaceId();
    // The three records name the root's own vertices, so AddFace returns the existing face and
    // clears its replaced bit. Making a second face would leave two faces on the same corners, and
    // leaving the bit set would make Finish remove the face just returned.
    EXPECT_EQ(fz.AddFace(r[0], r[1], r[2]), root);
    EXPECT_EQ(root->flags & kReplaced, 0u);
    ASSERT_EQ(fz.replaced.Count(), 1); // popped: it was the last entry
    EXPECT_EQ(fz.replaced[0], f1);
    // Answered again: not the last entry any more, the list stays.
    EXPECT_EQ(fz.AddFace(r[0], r[1], r[2]), root);
    EXPECT_EQ(fz.replaced.Count(), 1);
    EXPECT_EQ(o->GetNumFaces(), facesBefore);
    EXPECT_EQ(fz.GetNextFaceId(), next);
    fz.Finish(false);
    EXPECT_EQ(FaceIds(o.get()), std::vector<int>({0})); // the root survives, face 1 is expunged
}

TEST_F(FreezerTest, DegenerateFacesAreNeverMade) {
    auto o = MakeUnitQuad();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    EXPECT_EQ(fz.AddFace(FrVert(), FrVert(), FrVert()), nullptr); // no root
    DuFace* root = FaceById(o.get(), 0);
    fz.SetRootFace(root);
    FrVert r[3];
    fz.GetFace(root, r[0], r[1], r[2]);
    const int faces = o->GetNumFaces(), next = fz.GetNextFaceId();
    // The three calls cover the possible pairs of equal corners: first and second, second and
    // third, then first and third. Checking only neighbouring arguments would miss the last one.
    EXPECT_EQ(fz.AddFace(r[0], r[0], r[1]), nullptr);
    EXPECT_EQ(fz.AddFace(r[0], r[1], r[1]), nullptr);
    EXPECT_EQ(fz.AddFace(r[2], r[1], r[2]), nullptr);
    // The rejection comes before an id is taken, so repeated attempts leave no gaps in the face
    // numbering.
    EXPECT_EQ(o->GetNumFaces(), faces);
    EXPECT_EQ(fz.GetNextFaceId(), next);
    // SetFace marks such a face replaced instead; Finish removes it.
    DuFace* f1 = FaceById(o.get(), 1);
    FrVert q[3];
    fz.GetFace(f1, q[0], q[1], q[2]);
    // Unlike AddFace, SetFace works on a face that is already in the mesh, so it cannot simply
    // refuse: the false return tells the caller the face is going away, and the bit tells Finish.
    EXPECT_FALSE(fz.SetFace(f1, q[0], q[1], q[0]));
    EXPECT_NE(f1->flags & kReplaced, 0u);
    EXPECT_EQ(f1->v[2], q[2].vert); // its vertices are left alone
    fz.Finish(false);
    EXPECT_EQ(FaceIds(o.get()), std::vector<int>({0}));
}

TEST_F(FreezerTest, FaceIdsComeFromTheEndOfTheReplacedListThenTheSpan) {
    auto o = MakeGrid(2, 1); // faces 0..3, vertices 0..5
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    // Both the bit and the list entry are set, as a replaced face carries both. Ids are taken from
    // the list's end, so the order 0, 1, 2 here means face 2 is offered first.
    for (int id : {0, 1, 2}) {
        DuFace* f = FaceById(o.get(), id);
        f->flags |= kReplaced;
        fz.replaced.Add(f);
    }
    // Clearing the bit but not the list entry leaves a stale entry in the middle. AddFace has to
    // test the bit, or it would overwrite a face that is in use again.
    FaceById(o.get(), 1)->flags &= ~kReplaced; // reused already (a root given back)
    // New faces need a root to take their flags and attributes from. Face 3 is not in the list, so
    // it is never handed out as a reused id.
    fz.SetRootFace(FaceById(o.get(), 3));
    // Only the vertex pointer is filled in, since the id order is all that is examined; the
    // remaining fields keep their defaults.
    auto rec = [&](int vid) {
        FrVert v;
        v.vert = VertById(o.get(), vid);
        return v;
    };
    // Four triples are enough to use up both reusable faces and then go on to two fresh ids. The
    // corners within a triple differ, so none is rejected as degenerate and the result can be
    // dereferenced.
    const int triples[4][3] = {{0, 1, 4}, {1, 2, 5}, {0, 4, 3}, {2, 5, 4}};
    std::vector<int> ids;
    for (const auto& t : triples)
        ids.push_back(fz.AddFace(rec(t[0]), rec(t[1]), rec(t[2]))->id);
    // Face 2 (last, replaced), then face 1 is skipped (not replaced) and face 0 taken, then the span.
    EXPECT_EQ(ids, std::vector<int>({2, 0, 4, 5}));
    // The stale entry for face 1 is discarded while searching, so the list ends up empty though
    // only two of its three faces were reused.
    EXPECT_TRUE(fz.replaced.EmptyQ());
    EXPECT_EQ(fz.GetNextFaceId(), 6);
}

// The mask 0xFFFFE2 covers bit 1 and bits 5 to 23. A new face therefore keeps the root's bits 0, 2
// to 4 and 24 to 31, which together are 0xFF00001D, the result for a root with all bits set.
struct FlagRow {
    const char* name;
    uint32_t root;
    uint32_t made; // root & ~0xFFFFE2, worked out by hand
};

std::ostream& operator<<(std::ostream& os, const FlagRow& r) {
    return os << r.name;
}

class NewFaceFlags : public FreezerTest, public ::testing::WithParamInterface<FlagRow> {};

TEST_P(NewFaceFlags, KeepTheRootBitsOutsideTheMask) {
    auto o = MakeUnitTriangle();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    DuFace* root = o->GetFaceList();
    // The whole word is overwritten before the root is announced, so no bit from building the mesh
    // can affect the result.
    root->flags = GetParam().root;
    fz.SetRootFace(root);
    FrVert r[3], m;
    fz.GetFace(root, r[0], r[1], r[2]);
    // The vertex m makes the new triangle differ from the root. With the root's three corners
    // AddFace would return the root itself, and its flags would not have gone through the mask.
    fz.AddVert(m);
    DuFace* f = fz.AddFace(r[0], r[1], m);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->flags, GetParam().made);
    // The id is new in all rows, including those whose root has the replaced bit: reuse goes
    // through the replaced list, which is empty here, not through the flag.
    EXPECT_EQ(f->id, 1);
}

INSTANTIATE_TEST_SUITE_P(Bits, NewFaceFlags,
                         ::testing::Values(FlagRow{"None", 0, 0}, FlagRow{"All", 0xFFFFFFFF, 0xFF00001D},
                                           FlagRow{"ReplacedDropped", 0x2, 0}, FlagRow{"LowKept", 0x1D, 0x1D},
                                           FlagRow{"MiddleDropped", 0x00FFFFE0, 0},
                                           FlagRow{"TopAndBottomKept", 0x80000001, 0x80000001},
                                           FlagRow{"Bits5And24", 0x01000020, 0x01000000}),
                         [](const ::testing::TestParamInfo<FlagRow>& i) {
                             return std::string(i.param.name);
                         });

// ---- attributes of new faces --------------------------------------------------------------------

struct AttrRow {
    // The switches are independent, so a row can show that one array is filled while the absent
    // ones stay empty.
    const char* name;
    bool smooth, color, mat, tex;
};

std::ostream& operator<<(std::ostream& os, const AttrRow& r) {
    return os << r.name;
}

class NewFaceAttrs : public FreezerTest, public ::testing::WithParamInterface<AttrRow> {};

// Face 0 of the quad is split at its edge 0 -> 1; its children get ids 0 (reused) and 2 (new).
TEST_P(NewFaceAttrs, CopiedOnlyWhereTheObjectHasThem) {
    const AttrRow& row = GetParam();
    auto o = MakeUnitQuad();
    // The two faces get different values here and in the colours below, so a child that took its
    // attributes from the neighbour instead of the root would be noticed.
    if (row.smooth) o->norms.smoothIds = {0x5, 0x30};
    if (row.color) o->faceColors = {FVector(0.25f, 0.5f, 0.75f), FVector(1, 1, 1)};
    // A texture alone needs one part. With material ids a second part is added and face 0 is put
    // in it, so the expected id 1 cannot be mistaken for a zero default.
    if (row.mat || row.tex) o->parts.AddPart().SetTexture(row.tex ? SharedTexture() : nullptr);
    if (row.mat) {
        o->parts.AddPart().SetTexture(row.tex ? SharedTexture() : nullptr);
        o->parts.faceParts = {1, 0};
    }
    if (row.tex) {
        o->tcoords = {FPoint(0, 0), FPoint(1, 0), FPoint(1, 1), FPoint(0, 1)};
        o->tcIdx = {IVector(0, 1, 2), IVector(0, 2, 3)};
    }
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    const EdgeSplit s = SplitEdge(fz, FaceById(o.get(), 0), 0, 1);
    // The ids come first because the checks below use them as array indices: child 0 takes over
    // the split face's slot, and child 1 extends the arrays to slot 2.
    ASSERT_EQ(s.child[0]->id, 0);
    ASSERT_EQ(s.child[1]->id, 2);
    for (int id : {0, 2}) {
        if (row.smooth) {
            EXPECT_EQ(o->norms.smoothIds[id], 0x5u) << id;
        }
        if (row.color) {
            EXPECT_EQ(o->faceColors[id], FVector(0.25f, 0.5f, 0.75f)) << id;
        }
        if (row.mat) {
            EXPECT_EQ(o->parts.faceParts[id], 1u) << id;
        }
    }
    // A present array grows to three entries, for ids 0 to 2. An absent one must stay at zero,
    // since a partly filled array would look as if the object had that attribute.
    EXPECT_EQ(o->norms.smoothIds.Count(), row.smooth ? 3 : 0);
    EXPECT_EQ(o->faceColors.Count(), row.color ? 3 : 0);
    EXPECT_EQ(o->parts.faceParts.Count(), row.mat ? 3 : 0);
    if (row.tex) {
        ASSERT_EQ(o->tcIdx.Count(), 3);
        // Coordinates 0 to 3 exist, so the midpoint gets index 4. Both children refer to it, which
        // is why one coordinate is added and not two.
        EXPECT_EQ(s.mid.txtIdx, 4);
        EXPECT_EQ(o->tcIdx[0], IVector(0, 4, 2)); // corner 0, mid, corner 2
        EXPECT_EQ(o->tcIdx[2], IVector(4, 1, 2)); // mid, corner 1, corner 2
        ASSERT_EQ(o->tcoords.Count(), 5);
        EXPECT_EQ(o->tcoords[4], FPoint(0.5f, 0));
    } else {
        EXPECT_TRUE(o->tcIdx.EmptyQ());
        EXPECT_TRUE(o->tcoords.EmptyQ());
    }
    fz.Finish(true);
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
}

INSTANTIATE_TEST_SUITE_P(Attributes, NewFaceAttrs,
                         ::testing::Values(AttrRow{"None", false, false, false, false},
                                           AttrRow{"SmoothingIds", true, false, false, false},
                                           AttrRow{"FaceColors", false, true, false, false},
                                           AttrRow{"MaterialIds", false, false, true, false},
                                           AttrRow{"TextureIndices", false, false, false, true},
                                           AttrRow{"All", true, true, true, true}),
                         [](const ::testing::TestParamInfo<AttrRow>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(FreezerTest, SetFaceGivesAnotherFaceTheRootsAttributes) {
    auto o = RichQuad();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    DuFace* root = FaceById(o.get(), 0);
    DuFace* other = FaceById(o.get(), 1);
    fz.SetRootFace(root);
    FrVert r[3];
    fz.GetFace(other, r[0], r[1], r[2]);
    // Face 1 has index 2 at this corner. Changing it in the record shows that SetFace writes the
    // indices from the records, while smoothing id, colour and part come from the root.
    r[1].txtIdx = 1;
    EXPECT_TRUE(fz.SetFace(other, r[0], r[1], r[2]));
    EXPECT_EQ(o->norms.smoothIds[1], 0x5u);
    EXPECT_EQ(o->faceColors[1], FVector(0.25f, 0.5f, 0.75f));
    // The face moves from part 1 to the root's part 0. Its indices become usable with that move,
    // as part 0 is the textured one.
    EXPECT_EQ(o->parts.faceParts[1], 0u);
    EXPECT_EQ(o->tcIdx[1], IVector(0, 1, 3));
    // The root itself keeps its own values.
    fz.GetFace(root, r[0], r[1], r[2]);
    // Root and target are the same face here, so copying the attributes must leave them as they
    // were.
    EXPECT_TRUE(fz.SetFace(root, r[0], r[1], r[2]));
    EXPECT_EQ(o->tcIdx[0], IVector(0, 1, 2));
}

// ---- texture coordinates ------------------------------------------------------------------------

TEST_F(FreezerTest, PerVertexCoordinatesFollowTheNewVertex) {
    auto o = MakeUnitTriangle();
    // There is one coordinate per vertex and no corner index array, so a coordinate is found by
    // vertex id and both arrays have to grow together.
    o->tcoords = {FPoint(0, 0), FPoint(1, 0), FPoint(0, 1)};
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    EXPECT_EQ(fz.attrFlags, int(FACE_ATTR_TXT_COORDS));
    const EdgeSplit s = SplitEdge(fz, o->GetFaceList(), 0, 1, 0.25f);
    ASSERT_EQ(o->tcoords.Count(), 4);
    // At t = 0.25 between (0, 0) and (1, 0) the coordinate is (0.25, 0). It is looked up by vertex
    // id, not by a texture index.
    EXPECT_EQ(o->tcoords[s.mid.vert->id], FPoint(0.25f, 0));
    // A record that takes an existing vertex needs nothing: the vertex has its coordinate.
    FrVert again = s.corner[2];
    fz.GenTxtCoordIdx(again);
    EXPECT_EQ(o->tcoords.Count(), 4);
    fz.Finish(true);
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
    // One coordinate per vertex id must still hold after Finish has had the chance to renumber, or
    // the ids would point at the wrong coordinates.
    EXPECT_EQ(o->tcoords.Count(), o->GetVIndSpan());
}

// The rows differ in whether both faces use the same indices along the diagonal. If they do, the
// midpoint needs one index; across a seam it needs two, though the vertex stays shared.
struct TexIdxRow {
    const char* name;
    std::vector<IVector> tcIdx;
    int tcoords;
    int newIndices; // made for the diagonal's midpoint by the two faces
};

std::ostream& operator<<(std::ostream& os, const TexIdxRow& r) {
    return os << r.name;
}

class PerCornerIndices : public FreezerTest, public ::testing::WithParamInterface<TexIdxRow> {};

TEST_P(PerCornerIndices, SharedByEdgeAndLevelLikeTheVertex) {
    const TexIdxRow& row = GetParam();
    auto o = MakeUnitQuad();
    o->parts.AddPart().SetTexture(SharedTexture());
    // Coordinate i is (i, 0), so the x value tells which indices a new coordinate was computed
    // from.
    for (int i = 0; i < row.tcoords; i++)
        o->tcoords.Add(FPoint(float(i), 0));
    for (const IVector& t : row.tcIdx)
        o->tcIdx.Add(t);
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    EXPECT_EQ(fz.GetNextTxtIdx(), row.tcoords);
    ASSERT_NE(fz.GetEdgeTxtIdx(), nullptr);
    // The table is sized in advance for three entries per existing coordinate: 4 coordinates ask
    // for room for 12, and 6 ask for 18.
    EXPECT_EQ(fz.GetEdgeTxtIdx()->BucketCount(), int(FindHashPrime(uint32_t(3 * row.tcoords))));
    const EdgeSplit s0 = SplitEdge(fz, FaceById(o.get(), 0), 2, 1);
    const EdgeSplit s1 = SplitEdge(fz, FaceById(o.get(), 1), 0, 1);
    // The vertex is shared in both rows because its table is keyed by vertex ids, which a texture
    // seam does not change.
    EXPECT_EQ(s0.mid.vert, s1.mid.vert);
    EXPECT_EQ(o->tcoords.Count(), row.tcoords + row.newIndices);
    EXPECT_EQ(s0.mid.txtIdx == s1.mid.txtIdx, row.newIndices == 1);
    // The new coordinate halves the edge's two coordinates of the face that made it.
    const FPoint a = o->tcoords[s1.corner[0].txtIdx], b = o->tcoords[s1.corner[1].txtIdx];
    EXPECT_EQ(o->tcoords[s1.mid.txtIdx], FPoint((a.x + b.x) / 2, 0));
    fz.Finish(true);
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, PerCornerIndices,
    ::testing::Values(TexIdxRow{"SharedIndices", {IVector(0, 1, 2), IVector(0, 2, 3)}, 4, 1},
                      TexIdxRow{"SeamOnTheEdge", {IVector(0, 1, 2), IVector(3, 4, 5)}, 6, 2}),
    [](const ::testing::TestParamInfo<TexIdxRow>& i) { return std::string(i.param.name); });

TEST_F(FreezerTest, AnUntexturedPartMakesNoCoordinates) {
    auto o = MakeUnitQuad();
    o->parts.AddPart();                             // part 0: no texture
    o->parts.AddPart().SetTexture(SharedTexture()); // part 1: textured
    o->parts.faceParts = {0, 1};
    o->tcoords = {FPoint(0, 0), FPoint(1, 0), FPoint(1, 1), FPoint(0, 1)};
    o->tcIdx = {IVector(-1, -1, -1), IVector(0, 2, 3)};
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    // A textured root comes first so that the texture flag is known to be set. The split of face 0
    // then has to clear it, which shows that the flag follows the current root's part.
    fz.SetRootFace(FaceById(o.get(), 1));
    EXPECT_NE(fz.attrFlags & FACE_ATTR_TXT_COORDS, 0);
    const EdgeSplit s = SplitEdge(fz, FaceById(o.get(), 0), 0, 1);
    EXPECT_EQ(fz.attrFlags & FACE_ATTR_TXT_COORDS, 0);
    EXPECT_EQ(s.mid.txtIdx, -1);
    EXPECT_EQ(o->tcoords.Count(), 4);
    // The next index stays at the array's length. Advancing it without adding a coordinate would
    // make a later textured face refer past the end.
    EXPECT_EQ(fz.GetNextTxtIdx(), 4);
    EXPECT_EQ(o->tcIdx[0], IVector(-1, -1, -1));
    EXPECT_EQ(o->tcIdx[2], IVector(-1, -1, -1));
    FrVert existing = s.corner[2];
    // Even a direct request adds nothing while the root's part is untextured.
    fz.GenTxtCoordIdx(existing);
    EXPECT_EQ(o->tcoords.Count(), 4);
    fz.Finish(true);
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
}

TEST_F(FreezerTest, GenTxtCoordIdxGivesATexturedCornerANewIndex) {
    auto o = RichQuad();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    fz.SetRootFace(FaceById(o.get(), 0));
    FrVert r[3];
    fz.GetFace(FaceById(o.get(), 0), r[0], r[1], r[2]);
    EXPECT_EQ(r[2].txtIdx, 2);
    r[2].tcoord = FPoint(0.5f, 0.25f);
    // A corner with an index gets a new one instead of having coordinate 2 rewritten in place,
    // because other faces may refer to that coordinate too.
    fz.GenTxtCoordIdx(r[2]);
    EXPECT_EQ(r[2].txtIdx, 4);
    ASSERT_EQ(o->tcoords.Count(), 5);
    EXPECT_EQ(o->tcoords[4], FPoint(0.5f, 0.25f));
}

// ---- weights --------------------------------------------------------------------------------------

struct WeightRow {
    // An empty list stands for no vertex selection at all, which differs from a list of zeros:
    // only an existing selection grows with new vertices.
    const char* name;
    std::vector<float> weights; // before the split
    std::vector<float> after;
};

std::ostream& operator<<(std::ostream& os, const WeightRow& r) {
    return os << r.name;
}

class SelectionWeights : public FreezerTest, public ::testing::WithParamInterface<WeightRow> {};

// Face 0 of the quad split at its edge 0 -> 1 at t = 0.25: the new vertex's weight is 3/4 of vertex
// 0's plus 1/4 of vertex 1's.
TEST_P(SelectionWeights, AppendedOnlyWithAVertexSelection) {
    auto o = MakeUnitQuad();
    SetWeights(o.get(), GetParam().weights);
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    EXPECT_EQ(fz.GetWeights() != nullptr, !GetParam().weights.empty());
    // Vertex 0 has weight 1 and vertex 1 has weight 0, so the new entry is 0.75 * 1 + 0.25 * 0 =
    // 0.75. A mix with the ends swapped would give 0.25.
    SplitEdge(fz, FaceById(o.get(), 0), 0, 1, 0.25f);
    fz.Finish(true);
    EXPECT_EQ(RawWeights(o.get()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Selections, SelectionWeights,
                         ::testing::Values(WeightRow{"NoSelection", {}, {}},
                                           WeightRow{"Selection", {1, 0, 0, 1}, {1, 0, 0, 1, 0.75f}}),
                         [](const ::testing::TestParamInfo<WeightRow>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(FreezerTest, GetFaceReadsWeightsAndColors) {
    auto o = RichQuad();
    SetWeights(o.get(), {0.5f, 1, 0, 0.25f});
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    EXPECT_EQ(fz.attrFlags, int(FACE_ATTR_TXT_COORDS | FACE_ATTR_COLORS));
    DuFace* f = FaceById(o.get(), 1); // (0, 2, 3)
    fz.SetRootFace(f);                // part 1 has no texture
    FrVert r[3];
    fz.GetFace(f, r[0], r[1], r[2]);
    // The face's vertices are 0, 2 and 3, so the weights come from those entries; 1, the weight of
    // vertex 1, must not appear.
    EXPECT_EQ(r[0].weight, 0.5f);
    EXPECT_EQ(r[1].weight, 0.0f);
    EXPECT_EQ(r[2].weight, 0.25f);
    EXPECT_EQ(r[2].color[2], 1.0f);
    EXPECT_EQ(r[1].txtIdx, -1); // untextured part: no indices
    // The same face is read again under a textured root and now yields indices. GetFace goes by
    // the root's part, not by that of the face it reads, so SetRootFace has to come first.
    fz.SetRootFace(FaceById(o.get(), 0));
    fz.GetFace(f, r[0], r[1], r[2]);
    EXPECT_EQ(r[1].txtIdx, 2);
}

// ---- interpolation and snapping -----------------------------------------------------------------

TEST_F(FreezerTest, SetVertInterpolatesTheFlaggedFieldsOnly) {
    auto o = MakeUnitTriangle();
    SetWeights(o.get(), {1, 1, 1});
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    // The flags set by Init are replaced by hand, leaving out texture coordinates. Position and
    // weight have no flag here and are interpolated all the same.
    fz.attrFlags = FACE_ATTR_NORMALS | FACE_ATTR_COLORS;
    FrVert a, b, v;
    a.normal = FVector(1, 0, 0);
    b.normal = FVector(0, 1, 0);
    a.color[0] = 0;
    b.color[0] = 1;
    a.tcoord = FPoint(0, 0);
    b.tcoord = FPoint(1, 1);
    a.position = FVector(0, 0, 0);
    b.position = FVector(2, 4, 8);
    a.weight = 0;
    b.weight = 1;
    // These values occur in neither a nor b, so a field that SetVert should leave alone would show
    // any write.
    v.user = 7;
    v.txtIdx = 9;
    v.tcoord = FPoint(-1, -1);
    fz.SetVert(v, a, b, 0.5f);
    // (0.5, 0.5, 0) times 1 / sqrt(0.5 + 2.2250738585072014e-308) = sqrt(0.5), rounded to float.
    EXPECT_EQ(v.normal, FVector(0.70710677f, 0.70710677f, 0));
    EXPECT_EQ(v.color[0], 0.5f);
    EXPECT_EQ(v.color[3], 1.0f);
    EXPECT_EQ(v.position, FVector(1, 2, 4));
    EXPECT_EQ(v.weight, 0.5f);
    EXPECT_EQ(v.tcoord, FPoint(-1, -1)); // texture coordinates not flagged
    EXPECT_EQ(v.user, 7);
    EXPECT_EQ(v.txtIdx, 9);
    // SetVert only computes the record. Creating the mesh vertex is left to AddVert.
    EXPECT_EQ(v.vert, nullptr);
    // Opposite normals: the interpolated zero normal stays zero instead of becoming NaN.
    b.normal = FVector(-1, 0, 0);
    fz.SetVert(v, a, b, 0.5f);
    EXPECT_EQ(v.normal, FVector(0, 0, 0));
}

TEST_F(FreezerTest, SnapDistanceIsOffAfterInit) {
    auto o = MakeUnitTriangle();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    EXPECT_EQ(fz.snapDist, -1.0f);
    EXPECT_TRUE(fz.shrink);
    fz.SetRootFace(o->GetFaceList());
    FrVert r[3], v;
    fz.GetFace(o->GetFaceList(), r[0], r[1], r[2]);
    EXPECT_TRUE(fz.AddVert(v, r[0], r[1], 0.999f, 1)); // off: a vertex even next to a corner
    EXPECT_EQ(o->GetNumVerts(), 4);
}

// The parameter t runs from a to b, so 0.95 lies 0.05 from b and 0.05 lies 0.05 from a, both
// within 0.1. At 0.125 the nearer corner is just too far away.
struct SnapRow {
    const char* name;
    float t;
    int copyOf; // 0 a, 1 b, -1 a new vertex
};

std::ostream& operator<<(std::ostream& os, const SnapRow& r) {
    return os << r.name;
}

class Snapping : public FreezerTest, public ::testing::WithParamInterface<SnapRow> {};

TEST_P(Snapping, ACallerSetDistanceSnapsToTheNearCorner) {
    auto o = MakeUnitTriangle();
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    // The distance is set after Init, which would put it back to -1.
    fz.snapDist = 0.1f;
    fz.SetRootFace(o->GetFaceList());
    FrVert r[3], v;
    fz.GetFace(o->GetFaceList(), r[0], r[1], r[2]);
    const bool made = fz.AddVert(v, r[0], r[1], GetParam().t, 1);
    EXPECT_EQ(made, GetParam().copyOf < 0);
    if (GetParam().copyOf >= 0) {
        // A snapped record takes over the corner's existing vertex and its exact position, not the
        // position at t, so no sliver is left beside the corner.
        EXPECT_EQ(v.vert, r[GetParam().copyOf].vert);
        EXPECT_EQ(v.position, r[GetParam().copyOf].position);
        EXPECT_EQ(o->GetNumVerts(), 3);
    } else {
        EXPECT_EQ(o->GetNumVerts(), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, Snapping,
                         ::testing::Values(SnapRow{"NearB", 0.95f, 1}, SnapRow{"NearA", 0.05f, 0},
                                           SnapRow{"Between", 0.5f, -1}, SnapRow{"JustOutside", 0.125f, -1}),
                         [](const ::testing::TestParamInfo<SnapRow>& i) {
                             return std::string(i.param.name);
                         });

// ---- Finish -------------------------------------------------------------------------------------

// The triangle's third corner replaced by a vertex outside the box: nothing is dropped or
// renumbered, so nothing invalidates the box after Finish widened it.
TEST_F(FreezerTest, FinishWidensAValidBoxAndClearsTheCacheBits) {
    for (bool valid : {true, false}) {
        auto o = MakeUnitTriangle();
        // Asking for the box computes it and marks it valid. In the other round it is never asked
        // for, and Finish must not turn an uncomputed box into a valid one.
        if (valid) o->GetBBox();
        o->cacheFlags = 0xFF;
        DuFreezer fz;
        fz.Init(o.get(), nullptr);
        DuFace* f = o->GetFaceList();
        fz.SetRootFace(f);
        FrVert r[3], m;
        fz.GetFace(f, r[0], r[1], r[2]);
        m.position = FVector(5, -2, 3);
        fz.AddVert(m);
        // The face keeps its id and its third corner moves to the added vertex, so the mesh
        // changes without a face being replaced.
        ASSERT_TRUE(fz.SetFace(f, r[0], r[1], m));
        fz.Finish(false);
        // Starting from 0xFF, the result 0xF8 means that Finish clears bits 0 to 2 and leaves the
        // other five set.
        EXPECT_EQ(o->cacheFlags, 0xF8u) << valid;
        EXPECT_EQ(o->bboxValid, valid);
        if (valid) {
            // The box grows from (0, 0, 0)-(1, 1, 0) by the point (5, -2, 3). The upper y stays 1,
            // since widening does not give up room held by the corner the face no longer uses.
            EXPECT_EQ(o->bbox.min, FVector(0, -2, 0));
            EXPECT_EQ(o->bbox.max, FVector(5, 1, 3));
        }
    }
}

struct FinishSelRow {
    const char* name;
    std::vector<float> weights; // before
    std::vector<float> after;
};

std::ostream& operator<<(std::ostream& os, const FinishSelRow& r) {
    return os << r.name;
}

class FinishSelection : public FreezerTest, public ::testing::WithParamInterface<FinishSelRow> {};

// Face 1 of the quad is selected, face 0 is split at its edge 0 -> 1 (new vertex 4).
TEST_P(FinishSelection, SelectsTheVerticesOfSelectedFacesWhenNoVertexIs) {
    auto o = MakeUnitQuad();
    // The selected face is the one that is not split, so the expected selection does not depend on
    // what the children of face 0 inherit.
    PutFlag(o.get(), 1, FACE_SELECTED, true);
    SetWeights(o.get(), GetParam().weights);
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    SplitEdge(fz, FaceById(o.get(), 0), 0, 1);
    // With no vertex weights, Finish derives them from the faces. Vertices 0 and 2 also belong to
    // the unselected children of face 0, and 1 and 4 belong only to those, which leaves vertex 3
    // with weight 1.
    fz.Finish(true);
    EXPECT_EQ(RawWeights(o.get()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Selections, FinishSelection,
                         ::testing::Values(
                             // Only vertex 3 lies on selected faces only.
                             FinishSelRow{"FromFaces", {}, {0, 0, 0, 1, 0}},
                             FinishSelRow{"VerticesKept", {1, 1, 1, 1}, {1, 1, 1, 1, 1}}),
                         [](const ::testing::TestParamInfo<FinishSelRow>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(FreezerTest, FinishBeforeInitDoesNothing) {
    DuFreezer fz;
    // There is no object yet, so Finish has to return before it touches one.
    fz.Finish(true);
    EXPECT_EQ(fz.GetObj(), nullptr);
}

TEST_F(FreezerTest, InitAgainForgetsTheFormerObjectsEdges) {
    auto a = MakeUnitQuad();
    auto b = MakeUnitQuad();
    DuFreezer fz;
    fz.Init(a.get(), nullptr);
    // Both quads number their vertices alike, so this split leaves a key for edge 0-2 at level 1
    // that the second quad's split will ask for again.
    const EdgeSplit sa = SplitEdge(fz, FaceById(a.get(), 0), 2, 1);
    fz.Finish(true);
    fz.Init(b.get(), nullptr);
    // An entry kept from the first object would hand out a vertex of another mesh, so Init has to
    // empty the table before any split.
    EXPECT_EQ(fz.GetEdgeVerts().Count(), 0);
    EXPECT_TRUE(fz.replaced.EmptyQ());
    const EdgeSplit sb = SplitEdge(fz, FaceById(b.get(), 0), 2, 1);
    EXPECT_TRUE(sb.made); // not a's vertex
    // Both objects live until the end of the test, so different addresses really mean different
    // vertices and not reused memory.
    EXPECT_NE(sb.mid.vert, sa.mid.vert);
    fz.Finish(true);
    EXPECT_TRUE(b->Invariant(true)) << b->InvariantMessage(true);
}

} // namespace
} // namespace zel::test
