// The generated shapes: sizes, closedness, orientation; and the welding and compaction helpers.
#include "tools/meshgen/MeshGen.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

namespace meshgen {
namespace {

// Directed edge counts: a closed, consistently oriented surface uses each directed edge once and
// its reverse once; a border edge has no reverse.
struct EdgeCensus {
    std::size_t directedRepeats = 0; // a directed edge used twice: orientation or manifold fault
    std::size_t borderEdges = 0;
};

EdgeCensus Census(const TriMesh& m) {
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (std::size_t f = 0; f < m.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k)
            ++edges[{m.indices[3 * f + k], m.indices[3 * f + (k + 1) % 3]}];
    EdgeCensus c;
    for (const auto& [e, n] : edges) {
        if (n > 1) ++c.directedRepeats;
        if (!edges.count({e.second, e.first})) ++c.borderEdges;
    }
    return c;
}

// Six times the enclosed volume, positive for outward-facing triangles.
double SignedVolume6(const TriMesh& m) {
    double v = 0.0;
    for (std::size_t f = 0; f < m.FaceCount(); ++f) {
        const float* a = &m.positions[3 * m.indices[3 * f]];
        const float* b = &m.positions[3 * m.indices[3 * f + 1]];
        const float* c = &m.positions[3 * m.indices[3 * f + 2]];
        v += a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
             a[1] * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
             a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    return v;
}

struct ShapeCase {
    const char* name;
    std::function<TriMesh()> make;
    std::size_t faces;
    std::size_t vertices;
    std::size_t borderEdges;
    double volume; // expected enclosed volume (closed shapes), 0 to skip
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, SizeTopologyAndOrientation) {
    const ShapeCase& k = GetParam();
    TriMesh m = k.make();
    EXPECT_EQ(m.FaceCount(), k.faces);
    EXPECT_EQ(m.VertexCount(), k.vertices);
    for (uint32_t v : m.indices)
        ASSERT_LT(v, m.VertexCount());
    EdgeCensus c = Census(m);
    EXPECT_EQ(c.directedRepeats, 0u);
    EXPECT_EQ(c.borderEdges, k.borderEdges);
    if (k.volume > 0) {
        EXPECT_NEAR(SignedVolume6(m) / 6.0, k.volume, 0.02 * k.volume);
    }
}

constexpr double kPi = 3.14159265358979323846;

INSTANTIATE_TEST_SUITE_P(
    Generators, ShapeTest,
    testing::Values(
        // Torus volume 2 pi^2 R r^2; sphere 4/3 pi (bumps 0).
        ShapeCase{"Torus", [] { return MakeTorus(64, 48); }, 2 * 64 * 48, 64 * 48, 0,
                  2 * kPi* kPi * 0.35 * 0.35},
        ShapeCase{"SmallestTorus", [] { return MakeTorus(3, 3); }, 18, 9, 0, 0},
        ShapeCase{"Sphere", [] { return MakeBumpySphere(4, 0.0f); }, 5120, 2562, 0, 4.0 / 3.0 * kPi},
        ShapeCase{"Icosahedron", [] { return MakeBumpySphere(0); }, 20, 12, 0, 0},
        ShapeCase{"Terrain", [] { return MakeTerrain(30, 20); }, 1200, 31 * 21, 2 * (30 + 20), 0},
        ShapeCase{"OneCell", [] { return MakeTerrain(1, 1); }, 2, 4, 4, 0},
        ShapeCase{"FlatGrid", [] { return MakeGrid(4, 3); }, 24, 5 * 4, 2 * (4 + 3), 0}),
    zel::test::CaseName());

TEST(ShapeTest, TorusWithFacesIsNearTheRequest) {
    for (std::size_t want : {18u, 1000u, 100000u}) {
        TriMesh m = MakeTorusWithFaces(want);
        EXPECT_NEAR(double(m.FaceCount()), double(want), 0.02 * double(want) + 6) << want;
    }
    EXPECT_EQ(MakeDefaultMesh().FaceCount(), 100000u);
}

// The grid's layout is what its header promises (the tests build their own shapes on it): vertex
// j * (nx + 1) + i at (width * i / nx, depth * j / ny, height), the two triangles of a cell in order.
TEST(ShapeTest, GridLaysOutRowsAndCellsAsDocumented) {
    TriMesh m = MakeGrid(2, 1, 4.0, 1.0, [](double x, double y) { return x + 10 * y; });
    EXPECT_EQ(m.positions, (std::vector<float>{0, 0, 0, 2, 0, 2, 4, 0, 4, 0, 1, 10, 2, 1, 12, 4, 1, 14}));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}));
    EXPECT_EQ(MakeGrid(1, 1).positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
}

TEST(ShapeTest, BadSizesThrow) {
    EXPECT_THROW(MakeTorus(2, 10), std::invalid_argument);
    EXPECT_THROW(MakeBumpySphere(-1), std::invalid_argument);
    EXPECT_THROW(MakeBumpySphere(10), std::invalid_argument);
    EXPECT_THROW(MakeTerrain(0, 5), std::invalid_argument);
    EXPECT_THROW(MakeGrid(3, 0), std::invalid_argument);
    EXPECT_THROW(MakeTerrain(70000, 70000), std::invalid_argument);
}

TEST(WeldTest, JoinsEqualPositionsAndDropsCollapsedTriangles) {
    // Two triangles of a square with their own corners, plus one whose corners weld into two.
    TriMesh m;
    m.positions = {0,     0, 0, 1, 0, 0, 1, 1, 0,  // triangle 1
                   0,     0, 0, 1, 1, 0, 0, 1, 0,  // triangle 2 repeats two corners
                   -0.0f, 0, 0, 1, 1, 0, 0, 0, 0}; // -0 welds with 0: this one collapses
    m.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(WeldVertices(m), 1u);
    EXPECT_EQ(m.VertexCount(), 4u);
    ASSERT_EQ(m.FaceCount(), 2u);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Census(m).borderEdges, 4u);
}

TEST(WeldTest, CompactDropsUnusedVerticesInOrder) {
    TriMesh m;
    m.positions = {9, 9, 9, 0, 0, 0, 8, 8, 8, 1, 0, 0, 0, 1, 0};
    m.indices = {1, 3, 4};
    EXPECT_EQ(CompactVertices(m), 2u);
    EXPECT_EQ(m.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_DOUBLE_EQ(LargestExtent(m), 1.0);
}

} // namespace
} // namespace meshgen
