// The object's face records and the bits the face-tree freezer leans on: GetFace by attribute flags,
// ExtendBBox, the cached-state bits, and the recorded deletion of a history (undo puts the same
// history back, redo takes it again, the action deletes what it holds only when the object owned it).

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/ObjActionRecorder.h"
#include "platform/core/mesh/VirtHistory.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/StubHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::test {
namespace {

// A record with the fields GetFace fills, preset to values GetFace never writes.
struct Rec {
    FVector normal{9, 9, 9};
    FPoint tcoord{9, 9};
    float color[4] = {9, 9, 9, 9};
    FVector position{9, 9, 9};
    DuVert* vert = nullptr;
};

const FVector kUntouched3{9, 9, 9};
const FPoint kUntouched2{9, 9};

// The unit triangle with per-vertex texture coordinates (k, 10 + k) and colours (k / 4, 0, 1).
std::unique_ptr<DuTrans> Triangle() {
    auto o = MakeUnitTriangle();
    for (int k = 0; k < 3; k++) {
        o->tcoords.Add(FPoint(float(k), float(10 + k)));
        o->vertColors.Add(FVector(float(k) / 4, 0, 1));
    }
    return o;
}

struct GetFaceRow {
    const char* name;
    int flags;
    std::function<void(DuTrans*)> setup;
    FPoint tc[3];   // expected texture coordinates (kUntouched2 when not read)
    FVector nrm[3]; // expected normals
    bool colors;    // colours read
};

std::ostream& operator<<(std::ostream& os, const GetFaceRow& r) {
    return os << r.name;
}

class GetFaceByFlags : public ::testing::TestWithParam<GetFaceRow> {};

TEST_P(GetFaceByFlags, FillsWhatTheFlagsAskFor) {
    const GetFaceRow& row = GetParam();
    auto o = Triangle();
    if (row.setup) row.setup(o.get());
    DuFace* f = o->GetFaceList();
    Rec r[3];
    o->GetFace(f, r[0], r[1], r[2], row.flags);
    const FVector pos[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(r[k].vert, f->v[k]) << k;
        EXPECT_EQ(r[k].position, pos[k]) << k;
        EXPECT_EQ(r[k].tcoord, row.tc[k]) << k;
        EXPECT_EQ(r[k].normal, row.nrm[k]) << k;
        if (row.colors) {
            EXPECT_EQ(FVector(r[k].color[0], r[k].color[1], r[k].color[2]), FVector(float(k) / 4, 0, 1)) << k;
            EXPECT_EQ(r[k].color[3], 1.0f) << k;
        } else {
            EXPECT_EQ(r[k].color[0], 9.0f) << k;
        }
    }
}

// The face normal of the unit triangle, computed from its positions (no stored normals).
const FVector kUp{0, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Flags, GetFaceByFlags,
    ::testing::Values(GetFaceRow{"PositionOnly",
                                 0,
                                 nullptr,
                                 {kUntouched2, kUntouched2, kUntouched2},
                                 {kUntouched3, kUntouched3, kUntouched3},
                                 false},
                      GetFaceRow{"TxtPerVertex",
                                 FACE_ATTR_TXT_COORDS,
                                 nullptr,
                                 {{0, 10}, {1, 11}, {2, 12}},
                                 {kUntouched3, kUntouched3, kUntouched3},
                                 false},
                      GetFaceRow{"TxtPerCorner",
                                 FACE_ATTR_TXT_COORDS,
                                 [](DuTrans* o) { o->tcIdx.Add(IVector(2, 0, 1)); },
                                 {{2, 12}, {0, 10}, {1, 11}},
                                 {kUntouched3, kUntouched3, kUntouched3},
                                 false},
                      // A face of an untextured part: no coordinate to read, zero.
                      GetFaceRow{"TxtNoneForTheFace",
                                 FACE_ATTR_TXT_COORDS,
                                 [](DuTrans* o) { o->tcIdx.Add(IVector(-1, -1, -1)); },
                                 {{0, 0}, {0, 0}, {0, 0}},
                                 {kUntouched3, kUntouched3, kUntouched3},
                                 false},
                      GetFaceRow{"Normals",
                                 FACE_ATTR_NORMALS,
                                 nullptr,
                                 {kUntouched2, kUntouched2, kUntouched2},
                                 {kUp, kUp, kUp},
                                 false},
                      GetFaceRow{"Colors",
                                 FACE_ATTR_COLORS,
                                 nullptr,
                                 {kUntouched2, kUntouched2, kUntouched2},
                                 {kUntouched3, kUntouched3, kUntouched3},
                                 true},
                      GetFaceRow{"All",
                                 FACE_ATTR_TXT_COORDS | FACE_ATTR_NORMALS | FACE_ATTR_COLORS,
                                 nullptr,
                                 {{0, 10}, {1, 11}, {2, 12}},
                                 {kUp, kUp, kUp},
                                 true}),
    [](const ::testing::TestParamInfo<GetFaceRow>& i) { return std::string(i.param.name); });

TEST(GetFace, MissingArraysReadAsZero) {
    auto o = MakeUnitTriangle(); // no coordinates, no colours
    Rec r[3];
    o->GetFace(o->GetFaceList(), r[0], r[1], r[2], FACE_ATTR_TXT_COORDS | FACE_ATTR_COLORS);
    for (const Rec& x : r) {
        EXPECT_EQ(x.tcoord, FPoint(0, 0));
        EXPECT_EQ(x.color[0], 0.0f);
        EXPECT_EQ(x.color[3], 1.0f);
    }
}

// ---- box and cached-state bits ------------------------------------------------------------------

TEST(ExtendBBox, WidensAValidBoxPerComponent) {
    auto o = MakeUnitTriangle();
    o->GetBBox();
    const FVector pts[2] = {{-1, 0.5f, 2}, {0.5f, 3, -4}};
    o->ExtendBBox(aryptr<const FVector>(pts, 2));
    EXPECT_TRUE(o->bboxValid);
    EXPECT_EQ(o->bbox.min, FVector(-1, 0, -4));
    EXPECT_EQ(o->bbox.max, FVector(1, 3, 2));
}

TEST(ExtendBBox, LeavesAnInvalidBoxInvalid) {
    auto o = MakeUnitTriangle();
    const FVector p{5, 5, 5};
    o->ExtendBBox(aryptr<const FVector>(&p, 1));
    EXPECT_FALSE(o->bboxValid);
    EXPECT_EQ(o->GetBBox().max, FVector(1, 1, 0)); // recomputed from the live vertices only
}

TEST(CacheFlags, TheMeshEditBitsAreTheLowThree) {
    EXPECT_EQ(uint32_t(DUTRANS_CACHE_MESH), 7u);
    EXPECT_EQ(DUTRANS_CACHE_LINKS | DUTRANS_CACHE_FACES | DUTRANS_CACHE_VERTS, uint32_t(DUTRANS_CACHE_MESH));
}

// ---- recorded history deletion ------------------------------------------------------------------

// A recorder that keeps the actions made in place and runs them back and forth, like the library's.
class ListRecorder final : public ObjActionRecorder {
public:
    ~ListRecorder() override {
        for (auto& [info, action] : actions_) {
            info.destroy(action);
            ::operator delete(action);
        }
    }
    void AddAction(ObjAction&) override { added++; }
    void* CreateAction(const CtorInfo& info) override {
        void* mem = ::operator new(size_t(info.size));
        void* made = info.construct(mem);
        actions_.push_back({info, static_cast<ObjAction*>(made)});
        return made;
    }
    void Undo(DuTrans* o) {
        for (auto it = actions_.rbegin(); it != actions_.rend(); ++it)
            it->second->Undo(o);
    }
    void Redo(DuTrans* o) {
        for (auto& a : actions_)
            a.second->Redo(o);
    }
    int Count() const { return int(actions_.size()); }
    ObjAction* At(int i) const { return actions_[size_t(i)].second; }
    int added = 0;

private:
    std::vector<std::pair<CtorInfo, ObjAction*>> actions_;
};

// A history that counts its deletions.
VirtHistory* CountedHistory(int& deaths) {
    return new StubHistory(StubHistory().GetHistoryType(), &deaths);
}

TEST(DeleteHistory, WithoutRecorderTheOwnedHistoryIsDeleted) {
    int deaths = 0;
    auto o = MakeUnitTriangle();
    o->SetHistory(CountedHistory(deaths), true);
    o->DeleteHistory(nullptr);
    EXPECT_EQ(o->GetHistory(), nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST(DeleteHistory, RecordedUndoAttachesTheSameHistoryAndRedoDetachesIt) {
    int deaths = 0;
    auto o = MakeUnitTriangle();
    auto* h = CountedHistory(deaths);
    o->SetHistory(h, true);
    {
        ListRecorder rec;
        o->DeleteHistory(&rec);
        ASSERT_EQ(rec.Count(), 1);
        EXPECT_EQ(rec.added, 0);
        EXPECT_EQ(o->GetHistory(), nullptr);
        EXPECT_EQ(deaths, 0); // held by the action
        const uint64_t channels = rec.At(0)->GetChannels().GetBits();
        EXPECT_EQ(channels, (uint64_t(1) << 1) | (uint64_t(1) << 11)); // topology, resolution
        rec.Undo(o.get());
        EXPECT_EQ(o->GetHistory(), h);
        rec.Redo(o.get());
        EXPECT_EQ(o->GetHistory(), nullptr);
        rec.Undo(o.get());
        EXPECT_EQ(o->GetHistory(), h);
    } // destroyed undone: the object holds the history
    EXPECT_EQ(deaths, 0);
    o.reset(); // and owns it as before
    EXPECT_EQ(deaths, 1);
}

TEST(DeleteHistory, ADoneActionDeletesAnOwnedHistoryOnly) {
    for (bool owned : {true, false}) {
        int deaths = 0;
        auto o = MakeUnitTriangle();
        std::unique_ptr<VirtHistory> h(CountedHistory(deaths));
        o->SetHistory(h.get(), owned);
        if (owned) h.release();
        {
            ListRecorder rec;
            o->DeleteHistory(&rec);
        }
        EXPECT_EQ(deaths, owned ? 1 : 0) << owned;
        EXPECT_EQ(o->GetHistory(), nullptr);
    }
}

TEST(DeleteHistory, NothingWithoutHistory) {
    auto o = MakeUnitTriangle();
    ListRecorder rec;
    o->DeleteHistory(&rec);
    EXPECT_EQ(rec.Count(), 0);
}

} // namespace
} // namespace zel::test
