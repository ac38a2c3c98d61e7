// Building meshes from indexed triangles: every convention over a family of shapes, fan walks
// around every vertex, border flags, and bad input.

#include "MeshShapes.h"
#include "MeshTestUtil.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/KnuthRandom.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshTopology.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace zel;
using meshtest::Shape;

namespace {

// Builds meshes from index lists and compares their links with facts counted from the same
// indices, so the mesh code is not checked against itself. Most tests walk fans: a corner is
// turned into an edge-face handle, GetSpotFaces follows the neighbour links around the vertex, and
// the corners met are collected in sets. Named shapes feed the parameterized tests, and random
// soups add flops undone by flips. Bad input must raise an error and leave an existing mesh as it
// was. Each test builds its own mesh, so no state is shared.
class BuiltShape : public ::testing::TestWithParam<Shape> {};

TEST_P(BuiltShape, HoldsEveryConvention) {
    const Shape& s = GetParam();
    auto o = meshtest::Build(s);
    EXPECT_EQ(meshtest::Check(*o), "");
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
    EXPECT_EQ(o->GetNumFaces(), s.FaceCount());
    EXPECT_EQ(o->GetNumVerts(), int(s.positions.size()));
    // Lists in id order, corners as given.
    int i = 0;
    for (DuFace* f : meshtest::Faces(*o)) {
        // An ASSERT, because the lookup in s.indices below relies on the position i being the face
        // id.
        ASSERT_EQ(f->id, i);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(uint32_t(f->v[k]->id), s.indices[3 * i + k]);
        i++;
    }
}

// Every corner of every vertex lies in exactly one fan cycle of that vertex, and each cycle holds
// only corners of its vertex: the walks cover the faces found from the indices alone.
TEST_P(BuiltShape, FanWalksVisitEveryFaceOfTheirVertexOnce) {
    const Shape& s = GetParam();
    auto o = meshtest::Build(s);
    std::vector<DuFace*> faces = meshtest::Faces(*o);
    // Filled from the indices alone, so it stays a valid reference even if the mesh's links are
    // wrong. Vertices without faces get no entry.
    std::map<int, std::set<std::pair<int, int>>> incident; // vertex -> (face, corner)
    for (int f = 0; f < s.FaceCount(); f++)
        for (int k = 0; k < 3; k++)
            incident[int(s.indices[3 * f + k])].insert({f, k});
    for (auto& [v, corners] : incident) {
        std::set<std::pair<int, int>> seen;
        for (auto [f, k] : corners) {
            // This corner belongs to a cycle already walked. Starting there again would visit the
            // same corners and trip the uniqueness check below.
            if (seen.count({f, k})) continue;
            TAry<DuEFace*> fan;
            // The handle for corner k is the edge-face before it, as an edge-face's fan vertex is
            // the corner after its own. For k = 0 the handle is edge 2, and Next3(2) leads back to
            // 0.
            GetSpotFaces(MakeEFace(faces[f], Prev3(k)), fan);
            EXPECT_EQ(GetSpotSize(fan[0]), fan.Count());
            for (DuEFace* e : fan) {
                ASSERT_EQ(FanVert(e)->id, v);
                std::pair<int, int> c{FaceOf(e)->id, Next3(CornerOf(e))};
                // The insert fails when a cycle meets a corner twice as well as when two cycles of
                // the vertex overlap.
                EXPECT_TRUE(seen.insert(c).second) << "corner visited twice at vertex " << v;
            }
        }
        EXPECT_EQ(seen, corners) << "vertex " << v;
    }
}

// Border vertices are the ends of edges whose two directions are not used equally often.
TEST_P(BuiltShape, BorderFlagsMatchUnpairedEdges) {
    const Shape& s = GetParam();
    auto o = meshtest::Build(s);
    // Counts how often each edge is used in each direction. A properly shared edge appears once as
    // (a, b) and once as (b, a).
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (int f = 0; f < s.FaceCount(); f++)
        for (int k = 0; k < 3; k++)
            directed[{s.indices[3 * f + k], s.indices[3 * f + (k + 1) % 3]}]++;
    std::set<int> border;
    int mutualSlots = 0;
    for (auto& [e, n] : directed) {
        // count comes first because operator[] on a missing key would add an entry to the map
        // while it is being walked.
        int back = directed.count({e.second, e.first}) ? directed[{e.second, e.first}] : 0;
        // Only opposite directions can pair up. An edge used twice as (a, b) and once as (b, a)
        // forms one pair; each direction adds min = 1, so two slots are mutual. The unequal counts
        // also make both ends border vertices.
        mutualSlots += std::min(n, back);
        if (n != back) {
            border.insert(int(e.first));
            border.insert(int(e.second));
        }
    }
    // Brings VERT_BORDER up to date before the flags are read below.
    UpdateEdgeFlags(*o);
    std::set<int> flagged;
    int mutual = 0;
    for (DuVert* v : meshtest::Verts(*o))
        if (v->flags & VERT_BORDER) flagged.insert(v->id);
    for (DuFace* f : meshtest::Faces(*o))
        for (int k = 0; k < 3; k++)
            mutual += MutualNeighQ(f, k) ? 1 : 0;
    EXPECT_EQ(flagged, border);
    EXPECT_EQ(mutual, mutualSlots);
    // UpdateEdgeFlag on one corner per vertex agrees where the vertex has a single fan.
    TAry<DuEFace*> entry;
    GetVFacesHXM(*o, entry);
    for (DuVert* v : meshtest::Verts(*o)) {
        // The array is indexed by vertex id and may hold null, which FanVert must not be given.
        if (!entry[v->id]) continue;
        EXPECT_EQ(FanVert(entry[v->id]), v);
    }
}

// The neighbours listed around a vertex with a single fan are exactly its neighbours by the
// indices, each once, starting with the vertices of the start face.
TEST_P(BuiltShape, SpotVertsListTheNeighboursOnce) {
    const Shape& s = GetParam();
    auto o = meshtest::Build(s);
    std::vector<DuFace*> faces = meshtest::Faces(*o);
    std::map<int, std::set<int>> nb;
    // Faces per vertex. Comparing this with the size of one fan shows whether that fan covers the
    // whole vertex.
    std::map<int, int> corners;
    for (int f = 0; f < s.FaceCount(); f++)
        for (int k = 0; k < 3; k++) {
            int v = int(s.indices[3 * f + k]);
            corners[v]++;
            nb[v].insert(int(s.indices[3 * f + (k + 1) % 3]));
            nb[v].insert(int(s.indices[3 * f + (k + 2) % 3]));
        }
    TAry<DuEFace*> entry;
    GetVFacesHXM(*o, entry);
    for (auto& [v, expect] : nb) {
        if (GetSpotSize(entry[v]) != corners[v]) continue; // several fans: one walk sees one
        PtrTAry<DuVert> ring;
        GetSpotVerts(entry[v], ring);
        std::set<int> got;
        // A plain closed fan has as many neighbours as faces, an open one has one more: a lone
        // triangle has one face at a vertex but two neighbours. The insert fails on a repeat, and
        // the comparison below finds a missing end.
        for (DuVert* u : ring)
            EXPECT_TRUE(got.insert(u->id).second);
        EXPECT_EQ(got, expect) << "vertex " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BuiltShape, ::testing::ValuesIn(meshtest::AllShapes()),
                         zel::test::CaseName());

// Fan counts at chosen vertices: closed, open, and non-manifold ones.
struct FanCase {
    Shape shape;
    int vertex;
    // Number of separate cycles of edge-faces around the vertex; more than one means that a single
    // walk does not reach every face there.
    int fans;
    // Size of the fan holding the vertex's corner in the face with the lowest id, since the test
    // scans faces in list order.
    int facesInFirstFan;
};

void PrintTo(const FanCase& c, std::ostream* os) {
    *os << c.shape.name << " vertex " << c.vertex;
}

class FanCount : public ::testing::TestWithParam<FanCase> {};

TEST_P(FanCount, VertexHasTheExpectedFans) {
    const FanCase& c = GetParam();
    auto o = meshtest::Build(c.shape);
    std::vector<DuFace*> faces = meshtest::Faces(*o);
    std::set<DuEFace*> seen;
    int fans = 0, first = -1;
    for (DuFace* f : faces)
        for (int k = 0; k < 3; k++) {
            if (f->v[k]->id != c.vertex) continue;
            DuEFace* e = MakeEFace(f, Prev3(k));
            // The handles of a walked fan are remembered, so each fan is counted once, at its
            // first corner.
            if (seen.count(e)) continue;
            TAry<DuEFace*> fan;
            GetSpotFaces(e, fan);
            for (DuEFace* x : fan)
                seen.insert(x);
            if (first < 0) first = fan.Count();
            fans++;
        }
    EXPECT_EQ(fans, c.fans);
    EXPECT_EQ(first, c.facesInFirstFan);
}

// Grid(2, 2) has three vertices per row. Vertex 4 is therefore the centre, where six triangles
// meet, and vertex 0 a corner from which a cell diagonal starts, giving two.
INSTANTIATE_TEST_SUITE_P(Vertices, FanCount,
                         ::testing::Values(FanCase{meshtest::SingleTriangle(), 1, 1, 1},
                                           FanCase{meshtest::Sphere(4, 6), 0, 1, 6}, // the pole
                                           FanCase{meshtest::Torus(6, 4), 5, 1, 6},
                                           FanCase{meshtest::Grid(2, 2), 4, 1, 6}, // inner vertex
                                           FanCase{meshtest::Grid(2, 2), 0, 1, 2}, // corner on the border
                                           FanCase{meshtest::TwoTetrahedraAtVertex(), 0, 2,
                                                   3},                           // two closed cones
                                           FanCase{meshtest::BowTie(), 0, 2, 1}, // two open fans
                                           FanCase{meshtest::GridWithDuplicateFace(2, 2), 0, 2, 2},
                                           FanCase{meshtest::ThreeFacesOnEdge(), 0, 2, 2}),
                         [](const ::testing::TestParamInfo<FanCase>& p) {
                             // Test names must be unique within a suite. A shape can appear with
                             // several vertices, so its name alone is not enough.
                             return p.param.shape.name + "Vertex" + std::to_string(p.param.vertex);
                         });

// Random triangle soups over few vertices: edges with many faces, both orientations, repeated
// faces. Every build must hold every convention, and every flop its flip must undo.
TEST(MeshBuild, RandomSoupsHoldEveryConvention) {
    // The fixed seed makes every run produce the same soups, so a failing round can be repeated by
    // its number.
    KnuthRandom rnd(3);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Next yields values from 0 up to but not including 1, so nv is 4 to 11 and nf is 1 to 30.
        // Few vertices with many faces force crowded edges.
        int nv = 4 + int(rnd.Next() * 8), nf = 1 + int(rnd.Next() * 30);
        Shape s;
        for (int i = 0; i < nv; i++)
            s.positions.push_back(FVector(float(rnd.Next()), float(rnd.Next()), 0));
        while (s.FaceCount() < nf) {
            uint32_t a = uint32_t(rnd.Next() * nv), b = uint32_t(rnd.Next() * nv),
                     c = uint32_t(rnd.Next() * nv);
            // BuildFromTriangles rejects a face that uses a vertex twice, so such draws are thrown
            // away and do not count towards nf. With at least four vertices a usable triple can
            // always be drawn.
            if (a != b && b != c && a != c) s.indices.insert(s.indices.end(), {a, b, c});
        }
        auto o = meshtest::Build(s);
        ASSERT_EQ(meshtest::Check(*o), "");
        for (DuFace* f : meshtest::Faces(*o))
            for (int i = 0; i < 3; i++) {
                // Edges that cannot be turned are passed over; for the rest the flop must succeed.
                if (!CanNonManifoldFlip(MakeEFace(f, i), {}, {}, {})) continue;
                meshtest::Snapshot before = meshtest::Take(*o);
                ASSERT_TRUE(NonManifoldFlop(MakeEFace(f, i), {}, {}));
                ASSERT_EQ(CheckMeshMessage(*o, CHECK_TOPOLOGY | CHECK_BORDERS), "");
                // After a flop at corner i, the inverse flip starts at the corner before it: a
                // flop at 0 is undone at 2. Since each pair restores the snapshot, the loop can go
                // on over the same faces and corners.
                ASSERT_TRUE(NonManifoldFlip(MakeEFace(f, Prev3(i)), {}, {}));
                ASSERT_TRUE(meshtest::Take(*o) == before);
            }
    }
}

TEST(MeshBuild, BorderSlotsCloseFansWithNonMutualReferences) {
    auto o = meshtest::Build(meshtest::SingleTriangle());
    DuFace* f = o->GetFaceList();
    for (int k = 0; k < 3; k++) {
        // A slot without a neighbour refers to the next edge of its own face, not to null: n[0]
        // names edge 1, n[1] edge 2, n[2] edge 0. A fan walk can so return to its start, and
        // borders are recognized by MutualNeighQ, not by a null test.
        EXPECT_EQ(f->n[k], MakeEFace(f, Next3(k)));
        EXPECT_FALSE(MutualNeighQ(f, k));
    }
}

struct BadInput {
    const char* name;
    std::vector<FVector> positions;
    std::vector<uint32_t> indices;
    // Compared with the error text in full, so a change of wording or face number fails the test.
    const char* message;
};

void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class BadMeshInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadMeshInput, RaisesErrorAndKeepsTheObject) {
    const BadInput& b = GetParam();
    auto o = meshtest::Build(meshtest::Grid(2, 2));
    meshtest::Snapshot before = meshtest::Take(*o);
    try {
        o->BuildFromTriangles(aryptr<const FVector>(b.positions.data(), int(b.positions.size())),
                              aryptr<const uint32_t>(b.indices.data(), int(b.indices.size())));
        // Reached only if the build returns normally. FAIL then leaves the test, so the checks
        // after the try block run only once an error was caught.
        FAIL() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), b.message);
    }
    EXPECT_TRUE(meshtest::Take(*o) == before);
    // The bad inputs have two or three positions and the 2x2 grid has 3 * 3 = 9, so a vertex array
    // that was replaced before the error shows up here.
    EXPECT_EQ(o->verts.Count(), 9);
}

// With three positions the valid indices are 0 to 2, so the 3 in the second triangle is reported
// for face 1. Faces are numbered from 0 in the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMeshInput,
    ::testing::Values(
        BadInput{"IndexOutOfRange",
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                 {0, 1, 2, 0, 2, 3},
                 "Vertex index out of range in face 1"},
        BadInput{
            "RepeatedVertex", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 1}, "Face 0 uses a vertex twice"},
        BadInput{"PartialTriangle", {{0, 0, 0}, {1, 0, 0}}, {0, 1}, "Index count is not a multiple of 3"}),
    zel::test::CaseName());

TEST(MeshBuild, EmptyInputGivesAnEmptyValidMesh) {
    DuTrans o;
    // Empty views are valid input: zero indices are a multiple of 3 and no index can be out of
    // range, so no error is raised.
    o.BuildFromTriangles(aryptr<const FVector>(), aryptr<const uint32_t>());
    EXPECT_EQ(o.GetMaxFaces(), 0);
    EXPECT_EQ(o.GetMaxVerts(), 0);
    EXPECT_EQ(meshtest::Check(o), "");
}

} // namespace
