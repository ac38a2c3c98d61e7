// The quadric method's two ways of proposing a vertex's collapse give the same runs: its own direct
// pricing (the default) and the generic path, on which every neighbour is priced through the virtual
// GetPenalty (a subclass that overrides GetPenalty switches to it). Over the shared test meshes both
// must write the same record words (corner and face words compared as face id and corner) and leave
// the same mesh at every history position looked at, and the same shrunk mesh without a history.

#include "TestGenerator.h"
#include "TestMeshes.h"

#include "platform/core/mesh/DuFace.h"
#include "platform/file/HXMHistory.h"
#include "platform/file/HXMRecord.h"
#include "simplify/QuadricMethod.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace zel;

namespace {

// The default method with GetPenalty overridden to the same penalty: the generic path.
class GenericPathMethod final : public DefaultQuadricMethod {
public:
    GenericPathMethod() { PriceThroughGetPenalty(); }
    double GetPenalty(DuVert* removed, DuVert* kept) override {
        ++calls;
        return DuQuadricMethod::GetPenalty(removed, kept);
    }
    int calls = 0;
};

// A corner reference as (face id, corner), comparable across two objects.
int64_t CornerValue(const DuEFace* e) {
    return e ? int64_t(FaceOf(e)->id) * 4 + CornerOf(e) : -1;
}

// Every word of every record, with corner and face words as ids; a record that does not parse
// stands as one marker value.
std::vector<int64_t> RecordValues(const HXMHistory& h) {
    constexpr int64_t kUnparsed = -2;
    std::vector<int64_t> out;
    for (int i = 0; i < h.GetMaxPos(); i++) {
        int n = 0;
        const HXMWord* w = h.GetRecord(i, n);
        std::vector<HXMWord> words(w, w + n);
        HXMRecordLayout l;
        out.push_back(n);
        if (!HXMParseRecord(words.data(), n, l)) {
            out.push_back(kUnparsed);
            continue;
        }
        std::vector<bool> corner(size_t(n), false);
        HXMForEachCornerWord(words.data(), l, [&](HXMWord& x) { corner[size_t(&x - words.data())] = true; });
        for (int k = 0; k < n; k++) {
            const bool face = l.normals >= 0 && k >= l.normals && k < l.normals + 4 * l.normalCount &&
                              (k - l.normals) % 4 == 0;
            if (corner[size_t(k)])
                out.push_back(CornerValue(HXMWordCorner(words[size_t(k)])));
            else if (face)
                out.push_back(HXMWordFace(words[size_t(k)])->id);
            else
                out.push_back(int64_t(words[size_t(k)]));
        }
    }
    return out;
}

struct PathCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
    int numFaces; // the run's target
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

// What a run decides: the records, the mesh at a few history positions, and the mesh a run without
// history leaves.
struct RunResult {
    std::vector<int64_t> records;
    std::vector<int> positions;
    std::vector<std::vector<int64_t>> levels;
    std::vector<int64_t> shrunk;
};

// A fresh method per run: the random source goes on across runs.
template <class Method>
RunResult RunWith(const PathCase& c) {
    RunResult r;
    {
        std::unique_ptr<DuTrans> o = c.make();
        Method method;
        testmesh::Simplify(*o, c.numFaces, &method, true);
        auto* h = static_cast<HXMHistory*>(o->GetHistory());
        const int maxPos = h ? h->GetMaxPos() : 0;
        if (h) r.records = RecordValues(*h);
        r.positions = {maxPos, 0, maxPos / 4, maxPos / 2, 3 * maxPos / 4, maxPos};
        for (int pos : r.positions) {
            o->SetPos(pos);
            r.levels.push_back(testmesh::Snapshot(*o));
        }
    }
    {
        std::unique_ptr<DuTrans> o = c.make();
        Method method;
        testmesh::Simplify(*o, c.numFaces, &method, false);
        r.shrunk = testmesh::Snapshot(*o);
    }
    return r;
}

class CostPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(CostPaths, DirectAndGenericPricingGiveTheSameRun) {
    const RunResult direct = RunWith<DuQuadricMethod>(GetParam());
    const RunResult generic = RunWith<GenericPathMethod>(GetParam());
    ASSERT_FALSE(direct.records.empty()) << "the run collapsed nothing";
    EXPECT_EQ(testmesh::FirstDifference(direct.records, generic.records), -1);
    ASSERT_EQ(direct.positions, generic.positions);
    for (size_t i = 0; i < direct.levels.size(); i++)
        EXPECT_EQ(testmesh::FirstDifference(direct.levels[i], generic.levels[i]), -1)
            << "at position " << direct.positions[i];
    EXPECT_EQ(testmesh::FirstDifference(direct.shrunk, generic.shrunk), -1) << "without history";
}

TEST(CostPaths, TheGenericPathPricesThroughGetPenalty) {
    std::unique_ptr<DuTrans> o = testmesh::Grid(4, 4);
    GenericPathMethod method;
    testmesh::Simplify(*o, 8, &method);
    // At least one penalty per vertex of the first pass (every vertex of a grid has neighbours).
    EXPECT_GE(method.calls, 25);
}

INSTANTIATE_TEST_SUITE_P(
    TestMeshes, CostPaths,
    ::testing::Values(PathCase{"Grid", [] { return testmesh::Grid(8, 8); }, 10},
                      PathCase{"Torus", [] { return testmesh::Torus(12, 8); }, 20},
                      PathCase{"TexturedGrid", [] { return testmesh::TexturedGrid(8, 6); }, 12},
                      PathCase{"FlatGrid", [] { return testmesh::FlatGrid(6, 6); }, 0},
                      PathCase{"Book", [] { return testmesh::Book(4, 4); }, 10},
                      PathCase{"SplitGrid", [] { return testmesh::SplitGrid(5, 5); }, 10}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return p.param.name; });

} // namespace
