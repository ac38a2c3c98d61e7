// Simplification into a progressive history, then every position down to 0 and back: each level
// is a valid mesh, and every level (the full one included) comes back bit for bit.

#include "TestGenerator.h"
#include "TestMeshes.h"

#include "platform/core/mesh/MeshCheck.h"
#include "simplify/MultiresGenerator.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace zel;

namespace {

struct Family {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
    int numFaces; // the run's target
};

void PrintTo(const Family& c, std::ostream* os) {
    *os << c.name;
}

// The faces as triples of positions, each turned to start at its smallest position, sorted:
// the surface independent of ids and corner order.
std::vector<std::array<float, 9>> Surface(const DuTrans& o) {
    std::vector<std::array<float, 9>> s;
    for (const DuFace* f = o.GetFaceList(); f; f = f->next) {
        std::array<FVector, 3> p = {o.verts[f->v[0]->id], o.verts[f->v[1]->id], o.verts[f->v[2]->id]};
        auto less = [](const FVector& a, const FVector& b) {
            return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
        };
        int m = 0;
        for (int k = 1; k < 3; k++)
            if (less(p[k], p[m])) m = k;
        std::array<float, 9> t;
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++)
                t[3 * k + a] = p[(m + k) % 3][a];
        s.push_back(t);
    }
    std::sort(s.begin(), s.end());
    return s;
}

class HistoryRoundTrip : public ::testing::TestWithParam<Family> {};

TEST_P(HistoryRoundTrip, EveryPositionIsValidAndComesBackBitForBit) {
    std::unique_ptr<DuTrans> obj = GetParam().make();
    const auto original = Surface(*obj);
    const int faces0 = obj->GetNumFaces();

    testmesh::Simplify(*obj, GetParam().numFaces);

    ASSERT_TRUE(obj->HasHistoryQ());
    ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
    VirtHistory* h = obj->GetHistory();
    const int maxPos = h->GetMaxPos();
    ASSERT_GT(maxPos, 0);
    ASSERT_EQ(h->GetPos(), maxPos);
    EXPECT_EQ(obj->GetNumFaces(), faces0);
    // Full resolution is the original surface, whatever the new ids.
    EXPECT_EQ(Surface(*obj), original);

    std::vector<std::vector<int64_t>> down(size_t(maxPos) + 1);
    down[size_t(maxPos)] = testmesh::Snapshot(*obj);
    for (int pos = maxPos - 1; pos >= 0; pos--) {
        ASSERT_EQ(obj->SetPos(pos), pos);
        ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "") << "at position " << pos;
        down[size_t(pos)] = testmesh::Snapshot(*obj);
    }
    EXPECT_LE(obj->GetNumFaces(), std::max(GetParam().numFaces, 0) + 2);
    for (int pos = 1; pos <= maxPos; pos++) {
        ASSERT_EQ(obj->SetPos(pos), pos);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), down[size_t(pos)]), -1)
            << "at position " << pos;
    }
    // A jump straight down and up again lands on the same states.
    obj->SetPos(maxPos / 2);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), down[size_t(maxPos / 2)]), -1);
    obj->SetPos(maxPos);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), down[size_t(maxPos)]), -1);
}

// Jumps between random positions land on the states seen on the way down, whatever the path.
TEST_P(HistoryRoundTrip, RandomJumpsRevisitEqualStates) {
    std::unique_ptr<DuTrans> obj = GetParam().make();
    testmesh::Simplify(*obj);
    ASSERT_TRUE(obj->HasHistoryQ());
    const int maxPos = obj->GetHistory()->GetMaxPos();
    std::vector<std::vector<int64_t>> seen(size_t(maxPos) + 1);
    for (int pos = maxPos; pos >= 0; pos--) {
        obj->SetPos(pos);
        seen[size_t(pos)] = testmesh::Snapshot(*obj);
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> any(0, maxPos);
    for (int i = 0; i < 40; i++) {
        int pos = any(random);
        ASSERT_EQ(obj->SetPos(pos), pos);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), seen[size_t(pos)]), -1)
            << "jump " << i << " to " << pos;
    }
    obj->SetPos(maxPos);
    EXPECT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
}

INSTANTIATE_TEST_SUITE_P(
    Families, HistoryRoundTrip,
    ::testing::Values(Family{"BorderedGrid", [] { return testmesh::Grid(6, 5); }, 0},
                      Family{"BorderedGridHalf", [] { return testmesh::Grid(8, 8); }, 64},
                      Family{"ClosedTorus", [] { return testmesh::Torus(10, 6); }, 0},
                      Family{"TexturedWithSeams", [] { return testmesh::TexturedGrid(8, 6); }, 0},
                      Family{"NonManifoldBook", [] { return testmesh::Book(3, 4); }, 0},
                      Family{"CoincidentBorders", [] { return testmesh::SplitGrid(4, 4); }, 0},
                      Family{"LargerTorus", [] { return testmesh::Torus(24, 14); }, 0},
                      Family{"LargerTextured", [] { return testmesh::TexturedGrid(16, 12); }, 0},
                      Family{"LargerBook", [] { return testmesh::Book(6, 8); }, 0}),
    zel::test::CaseName());

} // namespace
