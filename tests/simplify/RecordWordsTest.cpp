// The words of update records: the writer's layout, and the records of small known collapses.

#include "TestGenerator.h"
#include "TestMeshes.h"

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/file/HXMHistory.h"
#include "simplify/FaceRotation.h"
#include "simplify/HXMHistoryCreator.h"
#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/TexturePatches.h"
#include "tests/support/CaseNames.h"
#include "tests/support/StubHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace zel;

namespace {

using testmesh::NewGenerator;
using testmesh::NoMethod;

std::vector<HXMWord> Words(HXMHistoryCreator& w, int i) {
    int n;
    HXMWord* p = w.Record(i, n);
    return std::vector<HXMWord>(p, p + n);
}

TEST(HistoryWriter, LaysOutOneRecordWordByWord) {
    DuTrans obj;
    HXMHistoryCreator w;
    w.Init(&obj, nullptr);
    DuFace f[3];
    for (int i = 0; i < 3; i++)
        f[i].id = i;
    DuEFace* a = MakeEFace(&f[0], 0);
    DuEFace* b = MakeEFace(&f[1], 2);
    DuEFace* flops[2] = {MakeEFace(&f[2], 1), MakeEFace(&f[2], 0)};
    w.WriteFlops(aryptr<DuEFace*>(flops, 2));
    w.cornerTriples = {a, b, a, b, b, a}; // two faces, the first removed first
    w.oldTexIndices = {7};
    w.WriteUpdate(HXM_SPLIT_PAIR | HXM_LOST_VERTS | HXM_TEX_SINGLE, 3, b, a);
    const std::vector<HXMWord> expect = {HXM_FLOPS | HXM_SPLIT_PAIR | HXM_LOST_VERTS |
                                             HXM_TEX_SINGLE, // flops add HXM_FLOPS
                                         3,                  // lost vertices
                                         HXMCornerWord(b),
                                         HXMCornerWord(a), // kept's split, removed's
                                         2,                // faces
                                         HXMCornerWord(b),
                                         HXMCornerWord(b),
                                         HXMCornerWord(a), // the last removed first
                                         HXMCornerWord(a),
                                         HXMCornerWord(b),
                                         HXMCornerWord(a),
                                         2, // flops, last first, turned back
                                         HXMCornerWord(MakeEFace(&f[2], 2)),
                                         HXMCornerWord(MakeEFace(&f[2], 0)),
                                         7};
    EXPECT_EQ(Words(w, 0), expect);
    // The flops went with that record: the next has none.
    w.cornerTriples.Empty();
    w.WriteUpdate(HXM_TWO_FACE, 0, a, b);
    EXPECT_EQ(Words(w, 1), std::vector<HXMWord>{HXM_TWO_FACE}); // a one-word record
    w.Dealloc();
}

TEST(HistoryWriter, NormalUpdatesSkipRemovedFacesAndRefreshTheRest) {
    DuFace f[3];
    DuVert v[3];
    for (int i = 0; i < 3; i++) {
        f[i].id = i;
        v[i].id = i;
        f[i].setverts(&v[0], &v[1], &v[2]);
    }
    f[1].flags = FACE_REMOVED;
    FVector coords[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    FVector normals[3] = {{1, -2, 0.5f}, {2, 0, 0}, {3, 4, -5}};
    DuFace* list[3] = {&f[0], &f[1], &f[2]};
    DuTrans obj;
    HXMHistoryCreator w;
    w.Init(&obj, nullptr);
    EXPECT_EQ(w.GenerateFNormUpdate(aryptr<const FVector>(coords, 3), aryptr<FVector>(normals, 3),
                                    aryptr<DuFace*>(list, 3)),
              int(HXM_NORMALS));
    EXPECT_EQ(normals[0], FVector(0, 0, 1));
    EXPECT_EQ(normals[1], FVector(2, 0, 0)); // removed: untouched
    w.WriteUpdate(HXM_TWO_FACE | HXM_NORMALS, 0, nullptr, nullptr);
    const std::vector<HXMWord> expect = {HXM_TWO_FACE | HXM_NORMALS,
                                         2,
                                         HXMFaceWord(&f[0]),
                                         HXMFloatWord(1),
                                         HXMFloatWord(-2),
                                         HXMFloatWord(0.5f),
                                         HXMFaceWord(&f[2]),
                                         HXMFloatWord(3),
                                         HXMFloatWord(4),
                                         HXMFloatWord(-5)};
    EXPECT_EQ(Words(w, 0), expect);
    DuFace* removedOnly[1] = {&f[1]};
    EXPECT_EQ(w.GenerateFNormUpdate(aryptr<const FVector>(coords, 3), aryptr<FVector>(normals, 3),
                                    aryptr<DuFace*>(removedOnly, 1)),
              0);
    w.Dealloc();
}

TEST(HistoryWriter, HandsTheRecordsOverLastFirst) {
    DuTrans obj;
    HXMHistoryCreator w;
    w.Init(&obj, nullptr);
    for (int i = 0; i < 3; i++) {
        w.oldTexIndices = {10 + i};
        w.WriteUpdate(HXM_TWO_FACE | HXM_TEX_SINGLE, 0, nullptr, nullptr);
    }
    w.WriteRecords();
    HXMHistory* h = static_cast<HXMHistory*>(w.GetHistory());
    ASSERT_EQ(h->GetMaxPos(), 3);
    for (int i = 0; i < 3; i++) {
        int n;
        const HXMWord* r = h->GetRecord(i, n);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(HXMWordInt(r[1]), 12 - i);
    }
    w.Dealloc();
}

// A history of another kind offered by a method is not used.
TEST(HistoryWriter, AHistoryOfAnotherKindIsReplacedByANewOne) {
    DuTrans obj;
    test::StubHistory other(0x12345678);
    HXMHistoryCreator w;
    w.Init(&obj, &other);
    ASSERT_NE(w.GetHistory(), nullptr);
    EXPECT_NE(w.GetHistory(), &other);
    EXPECT_EQ(w.GetHistory()->GetHistoryType(), kHXMHistoryType);
    w.Dealloc();
}

// ---- Records of small known collapses (grid of 3 x 3 quads, vertex id = row * 4 + column) ----

struct CollapseCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
    int removed, kept;
    uint32_t flagsSet, flagsClear;
    int faces, lost;
};

void PrintTo(const CollapseCase& c, std::ostream* os) {
    *os << c.name;
}

class KnownCollapse : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(KnownCollapse, WritesTheExpectedRecordAndUndoesExactly) {
    const CollapseCase& c = GetParam();
    auto obj = c.make();
    auto g = NewGenerator();
    NoMethod none;
    g->SetMethod(&none);
    g->Prepare(obj.get());
    const std::vector<DuVert*> v = testmesh::VertsById(*obj);
    const int faces0 = obj->GetNumFaces();
    g->RemovePair(v[c.removed], v[c.kept], nullptr, 0);
    ASSERT_EQ(g->Writer().NumRecords(), 1);
    std::vector<HXMWord> w = Words(g->Writer(), 0);
    HXMRecordLayout l;
    ASSERT_TRUE(HXMParseRecord(w.data(), int(w.size()), l));
    EXPECT_EQ(l.flags & c.flagsSet, c.flagsSet);
    EXPECT_EQ(l.flags & c.flagsClear, 0u);
    EXPECT_EQ(l.faceCount, c.faces);
    EXPECT_EQ(l.lostCount, c.lost);
    EXPECT_EQ(g->NumRemainingFaces(), faces0 - c.faces);
    if (c.flagsSet & HXM_TEX_SINGLE) {
        EXPECT_EQ(HXMWordInt(w[size_t(l.tex)]), c.removed);
    }
    g->Finish();
    ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
    const auto full = testmesh::Snapshot(*obj);
    obj->SetPos(0);
    EXPECT_EQ(obj->GetNumFaces(), faces0 - c.faces);
    EXPECT_EQ(obj->GetNumVerts(), int(obj->GetMaxVerts()) - 1 - c.lost);
    ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
    obj->SetPos(1);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), full), -1);
}

// A grid with a triangle hanging off its lower right corner: vertex 16 has the one face (3, 16, 7).
std::unique_ptr<DuTrans> GridWithEar() {
    std::vector<FVector> p;
    std::vector<uint32_t> idx;
    for (int j = 0; j <= 3; j++)
        for (int i = 0; i <= 3; i++)
            p.emplace_back(float(i), float(j), 0.1f * float((i * 7 + j * 3) % 4));
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            uint32_t a = uint32_t(j * 4 + i);
            idx.insert(idx.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
        }
    p.emplace_back(4.0f, 0.5f, 0.0f);
    idx.insert(idx.end(), {3, 16, 7});
    return testmesh::FromTriangles(p, idx);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KnownCollapse,
    ::testing::Values(
        // An interior edge whose outer neighbours link back: the two-face record.
        CollapseCase{"InteriorEdge", [] { return testmesh::Grid(3, 3); }, 5, 6, HXM_TWO_FACE | HXM_NORMALS,
                     HXM_SPLIT_PAIR | HXM_LOST_VERTS, 2, 0},
        // Two faces go, but R keeps a single face, which is also its split face: no two-face
        // record, the regular one with two corner triples.
        CollapseCase{"TwoFacesOfAValenceThreeVertex",
                     [] {
                         return testmesh::FromTriangles(
                             {{0, 0, 1}, {1, 0, 0}, {-0.5f, 0.9f, 0}, {-0.5f, -0.9f, 0}},
                             {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2});
                     },
                     0, 1, HXM_SPLIT_PAIR, HXM_TWO_FACE | HXM_LOST_VERTS, 2, 0},
        // A border edge: one face, the regular record with the split pair.
        CollapseCase{"BorderEdge", [] { return testmesh::Grid(3, 3); }, 1, 2, HXM_SPLIT_PAIR,
                     HXM_TWO_FACE | HXM_LOST_VERTS, 1, 0},
        // No face holds both: nothing is removed, R's faces take K.
        CollapseCase{"NoCommonFace", [] { return testmesh::Grid(3, 3); }, 0, 15, HXM_SPLIT_PAIR,
                     HXM_TWO_FACE | HXM_LOST_VERTS, 0, 0},
        // The ear's third vertex loses its only face and goes with R.
        CollapseCase{"LostVertex", GridWithEar, 3, 7, HXM_LOST_VERTS, HXM_TWO_FACE, 2, 1},
        // The last face: its third vertex and the kept vertex go too; nothing remains.
        CollapseCase{"LastFace",
                     [] {
                         return testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
                     },
                     0, 1, HXM_LOST_VERTS, HXM_TWO_FACE | HXM_SPLIT_PAIR | HXM_NORMALS, 1, 2},
        // The same beside a vertex without faces, which survives.
        CollapseCase{
            "LastFaceBesideALooseVertex",
            [] {
                return testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2});
            },
            0, 1, HXM_LOST_VERTS, HXM_TWO_FACE | HXM_SPLIT_PAIR, 1, 2},
        // Inside one textured patch all old indices are R's own: one index is kept.
        CollapseCase{"OneTexturePatch", [] { return testmesh::TexturedGrid(8, 6, 0.1f, false); }, 10, 11,
                     HXM_TEX_SINGLE, HXM_TEX_LIST, 2, 0}),
    zel::test::CaseName());

TEST(KnownCollapse, FlopsBeforeACollapseAreRecordedAndFlippedBack) {
    auto obj = testmesh::Grid(3, 3);
    auto g = NewGenerator();
    NoMethod none;
    g->SetMethod(&none);
    g->Prepare(obj.get());
    const std::vector<DuVert*> v = testmesh::VertsById(*obj);
    DuFace* f8 = nullptr; // (5, 6, 10): its diagonal 5-10 lies opposite corner 1
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        if (f->id == 8) f8 = f;
    ASSERT_EQ(f8->v[1], v[6]);
    DuEFace* flop = MakeEFace(f8, 1);
    g->RemovePair(v[10], v[11], &flop, 1);
    std::vector<HXMWord> w = Words(g->Writer(), 0);
    HXMRecordLayout l;
    ASSERT_TRUE(HXMParseRecord(w.data(), int(w.size()), l));
    EXPECT_TRUE(l.flags & HXM_FLOPS);
    ASSERT_EQ(l.flopCount, 1);
    EXPECT_EQ(HXMWordCorner(w[size_t(l.flops)]), MakeEFace(f8, 0)); // stored as the flip corner
    g->Finish();
    ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
    const auto full = testmesh::Snapshot(*obj);
    obj->SetPos(0);
    ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
    const auto coarse = testmesh::Snapshot(*obj);
    obj->SetPos(1);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), full), -1);
    obj->SetPos(0);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), coarse), -1);
}

// ---- Rotation ----

struct TurnCase {
    int rotation, corner, turned;
};

void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << "rotation " << c.rotation << " corner " << c.corner;
}

class FaceTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(FaceTurn, ACornerReferenceNamesTheSameVertexAfterTheTurn) {
    const TurnCase& c = GetParam();
    DuVert v[3];
    DuFace f;
    f.setverts(&v[0], &v[1], &v[2]);
    const int bit = 8;
    f.flags = uint32_t(c.rotation) << bit;
    DuEFace* e = MakeEFace(&f, c.corner);
    DuVert* before = FanVert(e);
    RotateEFace(e, bit);
    EXPECT_EQ(CornerOf(e), c.turned);
    DuFace* list[1] = {&f};
    IVector tex[1] = {IVector(10, 11, 12)};
    RotateFaces(aryptr<DuFace*>(list, 1), bit, aryptr<IVector>(tex, 1));
    EXPECT_EQ(FanVert(e), before);
    EXPECT_EQ(tex[0][CornerOf(e)], 10 + c.corner); // indices turn with their corners
}

INSTANTIATE_TEST_SUITE_P(Turns, FaceTurn,
                         ::testing::Values(TurnCase{0, 1, 1}, TurnCase{1, 1, 0}, TurnCase{1, 0, 2},
                                           TurnCase{2, 0, 1}, TurnCase{2, 2, 0}, TurnCase{3, 2, 2}),
                         zel::test::PrintedName());

TEST(FaceTurn, ANullReferenceStaysNull) {
    DuEFace* e = nullptr;
    RotateEFace(e, 4);
    EXPECT_EQ(e, nullptr);
}

// ---- Texture patches ----

TEST(TexturePatches, SeamsAndPartsSeparatePatches) {
    // One textured part with a seam down the middle: two patches.
    auto seam = testmesh::TexturedGrid(4, 2, 0.1f, false);
    TAry<int> patches;
    FindTexturePatches(patches, seam.get());
    ASSERT_EQ(patches.Count(), seam->GetFIndSpan());
    for (DuFace* f = seam->GetFaceList(); f; f = f->next) {
        float cx = (seam->verts[f->v[0]->id].x + seam->verts[f->v[1]->id].x + seam->verts[f->v[2]->id].x) / 3;
        EXPECT_EQ(patches[f->id], cx < 2.0f ? patches[0] : 1 - patches[0]) << f->id;
    }
    // Untextured parts: one patch per part and per connected region; indices become -1.
    auto parts = testmesh::SplitGrid(2, 2);
    parts->parts.AddPart();
    parts->parts.AddPart();
    parts->parts.faceParts.SetCount(parts->GetFIndSpan());
    parts->tcIdx.SetCount(parts->GetFIndSpan());
    for (DuFace* f = parts->GetFaceList(); f; f = f->next)
        parts->parts.faceParts[f->id] = f->id < 4 ? 1 : 0;
    FindTexturePatches(patches, parts.get());
    std::vector<int> seen;
    for (DuFace* f = parts->GetFaceList(); f; f = f->next) {
        if (std::find(seen.begin(), seen.end(), patches[f->id]) == seen.end()) seen.push_back(patches[f->id]);
        EXPECT_EQ(parts->tcIdx[f->id], IVector(-1, -1, -1));
    }
    EXPECT_EQ(seen.size(), 3u); // part 1 in the left grid, part 0 in the left grid, the right grid
    // An object without parts is left alone.
    auto plain = testmesh::Grid(2, 2);
    TAry<int> untouched = {5};
    FindTexturePatches(untouched, plain.get());
    EXPECT_EQ(untouched.Count(), 1);
}

TEST(TexturePatches, PerVertexCoordinatesBecomePerCornerIndices) {
    refptr<TxtInfo> texture(new TxtInfo);
    auto obj = testmesh::Grid(2, 2);
    obj->parts.AddPart().SetTexture(texture.get());
    obj->tcoords.SetCount(obj->GetVIndSpan());
    TAry<int> patches;
    FindTexturePatches(patches, obj.get());
    ASSERT_EQ(obj->tcIdx.Count(), obj->GetFIndSpan());
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        EXPECT_EQ(obj->tcIdx[f->id], IVector(f->v[0]->id, f->v[1]->id, f->v[2]->id)) << f->id;
        EXPECT_EQ(patches[f->id], 0) << f->id; // one textured part and no seam: one patch
    }
}

} // namespace
