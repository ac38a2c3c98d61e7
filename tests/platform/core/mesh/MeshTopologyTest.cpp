// Topology operations: flops and their flips, the split references of a collapse and the splice
// they make, corner replacement and insertion. Each is undone and the mesh compared word by word.

#include "MeshShapes.h"
#include "MeshTestUtil.h"

#include "platform/core/mesh/KnuthRandom.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshTopology.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <set>

using namespace zel;
using meshtest::Shape;

namespace {

bool Closed(const Shape& s) {
    return s.name.rfind("Sphere", 0) == 0 || s.name.rfind("Torus", 0) == 0;
}

// Texture index triples that differ at every corner, so that moved indices show.
TAry<IVector> CornerIndices(int faces) {
    TAry<IVector> t(faces);
    for (int f = 0; f < faces; f++)
        t[f] = IVector(3 * f, 3 * f + 1, 3 * f + 2);
    return t;
}

class FlopShape : public ::testing::TestWithParam<Shape> {};

// Every allowed flop keeps the conventions, puts the vertices where it says, keeps the corner table
// valid, and its flip restores faces, slots and texture indices bit for bit.
TEST_P(FlopShape, FlipUndoesEveryFlop) {
    auto o = meshtest::Build(GetParam());
    int flops = 0;
    for (DuFace* f : meshtest::Faces(*o))
        for (int i = 0; i < 3; i++) {
            DuEFace* c = MakeEFace(f, i);
            if (!CanNonManifoldFlip(c, {}, {}, {})) {
                continue;
            }
            // Shared texture indices at the edge's ends, as CanNonManifoldFlip asks.
            TAry<IVector> tex = CornerIndices(o->GetFIndSpan());
            DuFace* g = FaceOf(f->n[i]);
            int j = CornerOf(f->n[i]);
            tex[g->id][Prev3(j)] = tex[f->id][Next3(i)];
            tex[g->id][Next3(j)] = tex[f->id][Prev3(i)];
            ASSERT_TRUE(CanNonManifoldFlip(c, {}, {}, tex));
            TAry<DuEFace*> table;
            GetVFacesHXM(*o, table);
            meshtest::Snapshot before = meshtest::Take(*o);
            TAry<IVector> texBefore = tex;
            DuVert *a = f->v[i], *b = f->v[Next3(i)], *p = f->v[Prev3(i)], *ov = g->v[j];

            ASSERT_TRUE(NonManifoldFlop(c, tex, table));
            EXPECT_EQ(CheckMeshMessage(*o, CHECK_TOPOLOGY | CHECK_BORDERS), "");
            EXPECT_EQ(f->v[i], ov);
            EXPECT_EQ(f->v[Next3(i)], a);
            EXPECT_EQ(f->v[Prev3(i)], b);
            EXPECT_EQ(g->v[j], ov);
            EXPECT_EQ(g->v[Next3(j)], p);
            EXPECT_EQ(g->v[Prev3(j)], a);
            EXPECT_EQ(tex[f->id][i], texBefore[g->id][j]);
            EXPECT_EQ(tex[g->id][Prev3(j)], texBefore[f->id][i]);
            for (DuVert* v : meshtest::Verts(*o)) {
                if (table[v->id]) {
                    EXPECT_EQ(FanVert(table[v->id]), v) << "corner table of vertex " << v->id;
                }
            }

            ASSERT_TRUE(NonManifoldFlip(MakeEFace(f, Prev3(i)), tex, table));
            EXPECT_TRUE(meshtest::Take(*o) == before);
            for (int x = 0; x < tex.Count(); x++)
                EXPECT_EQ(tex[x], texBefore[x]);
            flops++;
        }
    if (Closed(GetParam())) {
        EXPECT_EQ(flops, 3 * o->GetNumFaces());
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FlopShape,
                         ::testing::Values(meshtest::Grid(1, 1), meshtest::Grid(3, 2), meshtest::Sphere(4, 6),
                                           meshtest::Torus(6, 4), meshtest::GridWithHole(4, 4),
                                           meshtest::TwoTetrahedraAtVertex()),
                         zel::test::CaseName());

TEST(MeshFlop, RefusesSlotsThatDoNotPointBackAndMismatchedData) {
    auto o = meshtest::Build(meshtest::Grid(1, 1));
    DuFace* f = o->GetFaceList();
    DuFace* g = f->next;
    // Face 0 = (0, 1, 3): slot 0 (edge 1..3) is a border; slot 1 (edge 3..0) is the diagonal.
    meshtest::Snapshot before = meshtest::Take(*o);
    EXPECT_FALSE(CanNonManifoldFlip(MakeEFace(f, 0), {}, {}, {}));
    EXPECT_FALSE(NonManifoldFlop(MakeEFace(f, 0), {}, {}));
    EXPECT_FALSE(NonManifoldFlip(MakeEFace(f, 0), {}, {}));
    EXPECT_TRUE(meshtest::Take(*o) == before);
    ASSERT_TRUE(CanNonManifoldFlip(MakeEFace(f, 1), {}, {}, {}));
    TAry<uint32_t> ids(2);
    ids[g->id] = 1;
    EXPECT_FALSE(CanNonManifoldFlip(MakeEFace(f, 1), ids, {}, {}));
    EXPECT_FALSE(CanNonManifoldFlip(MakeEFace(f, 1), {}, ids, {}));
    TAry<IVector> tex = CornerIndices(2);
    EXPECT_FALSE(CanNonManifoldFlip(MakeEFace(f, 1), {}, {}, tex));
    g->flags |= FACE_REMOVED;
    EXPECT_FALSE(CanNonManifoldFlip(MakeEFace(f, 1), {}, {}, {}));
}

// A collapse as the simplifier makes it: the faces on the edge R-K are flagged removed, R's faces
// take K, the split references are found, every removed corner leaves its cycle (recording the
// slot it left), the split slots are exchanged. Then everything is undone in reverse.
struct Collapse {
    DuVert* r;
    DuVert* k;
    std::vector<DuFace*> removed;
    std::vector<DuFace*> moved;
    std::vector<std::pair<DuEFace*, DuEFace*>> triples; // slot, corner it held
    DuEFace* splitR = nullptr;
    DuEFace* splitK = nullptr;
};

Collapse DoCollapse(DuFace* f, int slot) {
    Collapse c;
    c.r = f->v[Next3(slot)];
    c.k = f->v[Prev3(slot)];
    DuEFace* rEntry = MakeEFace(f, slot);        // stands for v[next(slot)] = R
    DuEFace* kEntry = MakeEFace(f, Next3(slot)); // stands for v[prev(slot)] = K
    TAry<DuEFace*> fan;
    GetSpotFaces(rEntry, fan);
    for (DuEFace* e : fan) {
        DuFace* g = FaceOf(e);
        bool hasK = g->CornerOfVert(c.k) >= 0;
        if (hasK) {
            g->flags |= FACE_REMOVED;
            c.removed.push_back(g);
        } else {
            c.moved.push_back(g);
        }
    }
    for (DuFace* g : c.moved)
        g->v[g->CornerOfVert(c.r)] = c.k;
    c.splitR = FindSplit(rEntry);
    c.splitK = FindSplit(kEntry);
    for (DuFace* g : c.removed) {
        int c0 = g->v[1] == c.k ? 1 : g->v[2] == c.k ? 2 : 0;
        for (int m : {c0, Next3(c0), Prev3(c0)}) {
            DuEFace* e = MakeEFace(g, m);
            DuEFace* x = e;
            for (int guard = 0; FanNext(x) != e; guard++) {
                x = FanNext(x);
                if (guard > 1000) {
                    ADD_FAILURE() << "cycle of face " << g->id << " corner " << m << " does not return";
                    return c;
                }
            }
            DuEFace* s = MakeEFace(FaceOf(x), Prev3(CornerOf(x)));
            c.triples.push_back({s, e});
            FaceOf(s)->n[CornerOf(s)] = FanNext(e);
        }
    }
    if (c.splitR && c.splitK)
        std::swap(FaceOf(c.splitR)->n[CornerOf(c.splitR)], FaceOf(c.splitK)->n[CornerOf(c.splitK)]);
    c.r->flags |= VERT_REMOVED;
    return c;
}

void UndoCollapse(const Collapse& c) {
    c.r->flags &= ~uint32_t(VERT_REMOVED);
    if (c.splitR && c.splitK)
        std::swap(FaceOf(c.splitR)->n[CornerOf(c.splitR)], FaceOf(c.splitK)->n[CornerOf(c.splitK)]);
    for (auto it = c.triples.rbegin(); it != c.triples.rend(); ++it)
        FaceOf(it->first)->n[CornerOf(it->first)] = it->second;
    for (DuFace* g : c.moved)
        g->v[g->CornerOfVert(c.k)] = c.r;
    for (DuFace* g : c.removed)
        g->flags &= ~uint32_t(FACE_REMOVED);
}

// The mesh with the removed records out of its lists, as a history keeps it between steps.
void Relist(DuTrans& o, const std::vector<DuFace*>& faces, const std::vector<DuVert*>& verts) {
    DuFace* fh = nullptr;
    DuFace** fl = &fh;
    int nf = 0;
    for (DuFace* f : faces)
        if (!(f->flags & FACE_REMOVED)) {
            *fl = f;
            fl = &f->next;
            nf++;
        }
    *fl = nullptr;
    DuVert* vh = nullptr;
    DuVert** vl = &vh;
    int nv = 0;
    for (DuVert* v : verts)
        if (!(v->flags & VERT_REMOVED)) {
            *vl = v;
            vl = &v->next;
            nv++;
        }
    *vl = nullptr;
    o.SetFaceList(fh, nf);
    o.SetVertList(vh, nv);
}

class CollapseShape : public ::testing::TestWithParam<Shape> {};

TEST_P(CollapseShape, SplitSlotsSpliceTheFansAndUndoExactly) {
    const bool closed = Closed(GetParam());
    auto o = meshtest::Build(GetParam());
    std::vector<DuFace*> faces = meshtest::Faces(*o);
    std::vector<DuVert*> verts = meshtest::Verts(*o);
    meshtest::Snapshot before = meshtest::Take(*o);
    int collapses = 0;
    for (DuFace* f : faces)
        for (int slot = 0; slot < 3; slot++) {
            // A removed vertex with several fans keeps faces outside the walked one: only the undo is
            // checked then.
            DuVert* r = f->v[Next3(slot)];
            int rFaces = 0;
            for (DuFace* g : faces)
                rFaces += g->CornerOfVert(r) >= 0 ? 1 : 0;
            const bool oneFan = GetSpotSize(MakeEFace(f, slot)) == rFaces;
            Collapse c = DoCollapse(f, slot);
            Relist(*o, faces, verts);
            // Any collapse keeps the cycles valid; closed meshes keep every fan closed where the
            // collapse leaves a manifold.
            if (oneFan) {
                EXPECT_EQ(CheckMeshMessage(*o, CHECK_TOPOLOGY), "") << "face " << f->id << " slot " << slot;
            }
            if (closed && c.removed.size() == 2 && c.splitR && c.splitK) {
                EXPECT_EQ(CheckMeshMessage(*o, CHECK_BORDERS), "");
                DuEFace* kc = nullptr;
                for (DuFace* g : meshtest::Faces(*o))
                    if (int x = g->CornerOfVert(c.k); x >= 0) kc = MakeEFace(g, Prev3(x));
                // K's fan now holds every live face around K and R, and no border.
                int around = 0;
                for (DuFace* g : meshtest::Faces(*o))
                    around += g->CornerOfVert(c.k) >= 0 ? 1 : 0;
                EXPECT_EQ(GetSpotSize(kc), around);
                UpdateEdgeFlag(kc);
                EXPECT_FALSE(c.k->flags & VERT_BORDER);
            }
            UndoCollapse(c);
            Relist(*o, faces, verts);
            ASSERT_TRUE(meshtest::Take(*o) == before) << "face " << f->id << " slot " << slot;
            collapses++;
        }
    EXPECT_EQ(collapses, 3 * int(faces.size()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, CollapseShape,
                         ::testing::Values(meshtest::Sphere(5, 7), meshtest::Torus(6, 5),
                                           meshtest::Grid(3, 3), meshtest::Strip(3),
                                           meshtest::GridWithHole(4, 4), meshtest::TwoTetrahedraAtVertex()),
                         zel::test::CaseName());

// Many collapses in a row, each on the mesh the previous ones left, then all undone last first:
// the mesh comes back word for word, as a progressive history needs.
class CollapseSequence : public ::testing::TestWithParam<Shape> {};

TEST_P(CollapseSequence, UndoingInReverseRestoresTheMesh) {
    auto o = meshtest::Build(GetParam());
    std::vector<DuFace*> faces = meshtest::Faces(*o);
    std::vector<DuVert*> verts = meshtest::Verts(*o);
    meshtest::Snapshot before = meshtest::Take(*o);
    KnuthRandom rnd(7);
    std::vector<Collapse> done;
    for (int step = 0; step < 200 && o->GetNumFaces() > 4; step++) {
        std::vector<DuFace*> live = meshtest::Faces(*o);
        DuFace* f = live[size_t(rnd.Next() * double(live.size()))];
        int slot = int(rnd.Next() * 3);
        DuVert* r = f->v[Next3(slot)];
        int rFaces = 0;
        for (DuFace* g : live)
            rFaces += g->CornerOfVert(r) >= 0 ? 1 : 0;
        if (GetSpotSize(MakeEFace(f, slot)) != rFaces) continue; // R with several fans
        done.push_back(DoCollapse(f, slot));
        Relist(*o, faces, verts);
        ASSERT_EQ(CheckMeshMessage(*o, CHECK_TOPOLOGY), "") << "step " << step;
    }
    EXPECT_GT(done.size(), 10u);
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        UndoCollapse(*it);
    Relist(*o, faces, verts);
    EXPECT_TRUE(meshtest::Take(*o) == before);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CollapseSequence,
                         ::testing::Values(meshtest::Sphere(8, 10), meshtest::Torus(10, 8),
                                           meshtest::Grid(8, 6), meshtest::GridWithHole(6, 6)),
                         zel::test::CaseName());

// A pair that shares no face (two border vertices at one place): no face goes, the split slots
// are the border closings, and their exchange joins the fans into one cycle.
TEST(MeshSplit, PairWithoutCommonFaceJoinsTheFans) {
    meshtest::Shape s{
        "TwoQuads",
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}},
        {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}};
    auto o = meshtest::Build(s);
    meshtest::Snapshot before = meshtest::Take(*o);
    std::vector<DuFace*> f = meshtest::Faces(*o);
    std::vector<DuVert*> v = meshtest::Verts(*o);
    // R = vertex 4 (left corner of the right quad), K = vertex 1.
    DuEFace* rEntry = MakeEFace(f[2], Prev3(0));
    DuEFace* kEntry = MakeEFace(f[0], Prev3(1));
    TAry<DuEFace*> rFan;
    GetSpotFaces(rEntry, rFan);
    DuEFace* sr = FindSplit(rEntry);
    DuEFace* sk = FindSplit(kEntry);
    ASSERT_TRUE(sr && sk);
    EXPECT_FALSE(MutualNeighQ(FaceOf(sr), CornerOf(sr)));
    EXPECT_FALSE(MutualNeighQ(FaceOf(sk), CornerOf(sk)));
    for (DuEFace* e : rFan)
        FaceOf(e)->v[Next3(CornerOf(e))] = v[1];
    std::swap(FaceOf(sr)->n[CornerOf(sr)], FaceOf(sk)->n[CornerOf(sk)]);
    v[4]->flags |= VERT_REMOVED;
    Relist(*o, f, v);
    EXPECT_EQ(CheckMeshMessage(*o, CHECK_TOPOLOGY | CHECK_BORDERS), "");
    EXPECT_EQ(GetSpotSize(kEntry), 3); // one face of the left quad, two of the right one
    // Undo.
    std::swap(FaceOf(sr)->n[CornerOf(sr)], FaceOf(sk)->n[CornerOf(sk)]);
    for (DuEFace* e : rFan)
        FaceOf(e)->v[Next3(CornerOf(e))] = v[4];
    v[4]->flags &= ~uint32_t(VERT_REMOVED);
    Relist(*o, f, v);
    EXPECT_TRUE(meshtest::Take(*o) == before);
}

TEST(MeshSplit, AnswersGapThenBorderThenAnyLiveCorner) {
    auto o = meshtest::Build(meshtest::Grid(2, 2));
    std::vector<DuFace*> faces = meshtest::Faces(*o);
    // Vertex 4 (inner): no removed face and no border: the first live corner.
    DuFace* f = faces[0]; // (0, 1, 4): vertex 4 at corner 2
    DuEFace* e = MakeEFace(f, Prev3(2));
    EXPECT_EQ(FindSplit(e), PrevCorner(e));
    // A removed face in the fan: the slot of the live corner before it.
    DuEFace* nx = FanNext(e);
    FaceOf(nx)->flags |= FACE_REMOVED;
    DuEFace* pred = e;
    EXPECT_EQ(FindSplit(e), PrevCorner(pred));
    FaceOf(nx)->flags &= ~uint32_t(FACE_REMOVED);
    // Vertex 0 (corner of the grid, open fan): the border-closing slot.
    DuEFace* c0 = MakeEFace(f, Prev3(0));
    DuEFace* split = FindSplit(c0);
    ASSERT_NE(split, nullptr);
    EXPECT_FALSE(MutualNeighQ(FaceOf(split), CornerOf(split)));
    // Every face of the fan removed: null.
    TAry<DuEFace*> fan;
    GetSpotFaces(c0, fan);
    for (DuEFace* x : fan)
        FaceOf(x)->flags |= FACE_REMOVED;
    EXPECT_EQ(FindSplit(c0), nullptr);
    EXPECT_EQ(FindSplit(nullptr), nullptr);
}

// Corner edits around a vertex, with a new face standing in for an old one.
class CornerEdit : public ::testing::Test {
protected:
    void SetUp() override {
        o = meshtest::Build(meshtest::Sphere(4, 6));
        f = o->GetFaceList()->next->next;
        g = o->AddNewFace();
        h = o->AddNewFace();
        for (DuFace* x : {g, h}) {
            x->setverts(f->v[0], f->v[1], f->v[2]);
            x->setneighs(MakeEFace(x, 1), MakeEFace(x, 2), MakeEFace(x, 0));
        }
        before = meshtest::Take(*o);
    }
    // The faces of the cycle of vertex corner (x, i), from it.
    std::vector<DuFace*> Cycle(DuFace* x, int i) {
        TAry<DuEFace*> fan;
        GetSpotFaces(MakeEFace(x, Prev3(i)), fan);
        std::vector<DuFace*> r;
        for (DuEFace* e : fan)
            r.push_back(FaceOf(e));
        return r;
    }
    std::unique_ptr<DuTrans> o;
    DuFace *f, *g, *h;
    meshtest::Snapshot before;
};

TEST_F(CornerEdit, ReplaceCornerIsUndoneBySwappedArguments) {
    std::vector<DuFace*> old = Cycle(f, 1);
    ReplaceCorner(MakeEFace(f, 1), MakeEFace(g, 1));
    std::vector<DuFace*> now = Cycle(g, 1);
    old[0] = g;
    EXPECT_EQ(now, old);
    ReplaceCorner(MakeEFace(g, 1), MakeEFace(f, 1));
    // g's slot keeps what it took; everything else is as before.
    g->n[Next3(1)] = MakeEFace(g, 0);
    EXPECT_TRUE(meshtest::Take(*o) == before);
}

TEST_F(CornerEdit, ReplaceByTwoIsUndoneByReplace2Corners) {
    std::vector<DuFace*> old = Cycle(f, 2);
    ReplaceCorner(MakeEFace(f, 2), MakeEFace(g, 2), MakeEFace(h, 2));
    std::vector<DuFace*> now = Cycle(g, 2);
    std::vector<DuFace*> expect = old;
    expect[0] = g;
    expect.insert(expect.begin() + 1, h);
    EXPECT_EQ(now, expect);
    Replace2Corners(MakeEFace(g, 2), MakeEFace(f, 2));
    EXPECT_EQ(Cycle(f, 2), old);
}

TEST_F(CornerEdit, InsertAfterIsUndoneFromTheLastArgumentsSlot) {
    std::vector<DuFace*> old = Cycle(f, 0);
    InsertAfter(MakeEFace(f, 0), MakeEFace(g, 0), MakeEFace(h, 0));
    std::vector<DuFace*> expect = old;
    expect.insert(expect.begin() + 1, {g, h});
    EXPECT_EQ(Cycle(f, 0), expect);
    f->n[Next3(0)] = h->n[Next3(0)];
    EXPECT_EQ(Cycle(f, 0), old);
    for (DuFace* x : {g, h})
        x->setneighs(MakeEFace(x, 1), MakeEFace(x, 2), MakeEFace(x, 0));
    EXPECT_TRUE(meshtest::Take(*o) == before);
}

// Splitting the middle edge of a two-triangle square by hand, as a contour cut does: the new
// vertex's ring is started with ConstructSpot, the old rings are mended with corner edits.
TEST(MeshCornerEdit, SplitEdgeWithConstructSpotAndCornerEdits) {
    auto o = meshtest::Build(meshtest::Grid(1, 1)); // faces (0, 1, 3) and (0, 3, 2)
    std::vector<DuFace*> f = meshtest::Faces(*o);
    std::vector<DuVert*> v = meshtest::Verts(*o);
    o->verts.Add(FVector(0.5f, 0.5f, 0));
    DuVert* m = o->AddNewVert();
    // Quarter the square: the old faces keep (0, 1, m) and (0, m, 2); new faces (1, 3, m), (m, 3, 2).
    DuFace* g = o->AddNewFace();
    DuFace* h = o->AddNewFace();
    f[0]->v[2] = m; // (0, 1, m)
    f[1]->v[1] = m; // (0, m, 2)
    g->setverts(v[1], v[3], m);
    h->setverts(m, v[3], v[2]);
    // Every ring started afresh, counter-clockwise: around m the faces run x, g, h, y.
    DuFace* x = f[0];
    DuFace* y = f[1];
    std::vector<DuEFace*> ring{MakeEFace(x, 2), MakeEFace(g, 2), MakeEFace(h, 0), MakeEFace(y, 1)};
    ConstructSpot(ring.data(), 4);
    ConstructSpot(MakeEFace(x, 0), MakeEFace(y, 0)); // vertex 0: x then y
    ConstructSpot(MakeEFace(g, 0), MakeEFace(x, 1)); // vertex 1: g then x
    ConstructSpot(MakeEFace(h, 1), MakeEFace(g, 1)); // vertex 3: h then g
    ConstructSpot(MakeEFace(y, 2), MakeEFace(h, 2)); // vertex 2: y then h
    EXPECT_EQ(CheckMeshMessage(*o, CHECK_ALL), "");
    EXPECT_EQ(GetSpotSize(MakeEFace(x, Prev3(2))), 4);
    // The new vertex is inside; the old ones are on the border.
    UpdateEdgeFlags(*o);
    EXPECT_FALSE(m->flags & VERT_BORDER);
    EXPECT_TRUE(v[0]->flags & VERT_BORDER);
}

} // namespace
