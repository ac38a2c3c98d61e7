// The texture-coordinate record and the animated-record machinery: the one-second glide on the
// set clock, the immediate fallbacks, reversal, the listener that ends an animation, and the
// saved-coordinates view.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Guid.h"
#include "platform/core/Timers.h"
#include "platform/renderers/AnimHost.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSwitches.h"
#include "tests/undo/ChannelScene.h"
#include "undo/TxtCoordsUndo.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

using Coords = std::vector<std::pair<float, float>>;

Coords CoordsOf(DuTrans* o) {
    Coords out;
    for (const FPoint& p : o->tcoords)
        out.emplace_back(p.x, p.y);
    return out;
}

void SetCoords(DuTrans* o, const Coords& c) {
    o->tcoords.Empty();
    for (const auto& p : c)
        o->tcoords.Add(FPoint(p.first, p.second));
}

// The coordinates moved by (dx, dy).
Coords Shifted(Coords c, float dx, float dy) {
    for (auto& p : c) {
        p.first += dx;
        p.second += dy;
    }
    return c;
}

const Coords kOrigA = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Coords kOrigB = {{0.5f, 0.25f}, {0.75f, 0.5f}, {0.25f, 1}, {2, 2}};
// The change every test makes: +4 in u and +8 in v, so quarter steps land on exact values.
Coords ChangedA() {
    return Shifted(kOrigA, 4, 8);
}
Coords ChangedB() {
    return Shifted(kOrigB, 4, 8);
}

class TxtCoordUndoTest : public ChannelScene {
protected:
    test::ScopedTestClock clock_{10.0};

    void SetUp() override {
        ChannelScene::SetUp();
        a = AddQuad();
        b = AddQuad();
        SetCoords(a, kOrigA);
        SetCoords(b, kOrigB);
    }
    void TearDown() override {
        // No test may leave a client on the global host or a listener on the scene.
        EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
        EXPECT_TRUE(scene.Listeners().empty());
        rec = nullptr;
        ChannelScene::TearDown();
    }

    // Smart undo over a and b in `channels`; the test then changes the objects.
    void Capture(ObjMask channels = OBJ_TEXTURE_COORDS) {
        DuTrans* both[2] = {a, b};
        rec = CreateSmartUndo(&scene, aryptr<DuTrans*>(both, 2), channels);
        ASSERT_TRUE(rec);
    }
    void ChangeBoth() {
        SetCoords(a, ChangedA());
        SetCoords(b, ChangedB());
    }
    // Capture, change both, file under command 77, forget the records.
    void FileChange() {
        Capture();
        ChangeBoth();
        ASSERT_TRUE(rec->AddIt(true, 77));
        scene.ClearRecords();
    }
    void StepAt(double t) {
        clock_.Set(t);
        GetGlobalAnimHost()->Step();
    }
    void ExpectCoords(const Coords& wantA, const Coords& wantB) {
        EXPECT_EQ(CoordsOf(a), wantA);
        EXPECT_EQ(CoordsOf(b), wantB);
    }
    size_t CoordNotices() {
        size_t n = 0;
        for (const auto& c : scene.ObjsChanges()) {
            EXPECT_EQ(c.channels, OBJ_TEXTURE_COORDS);
            EXPECT_EQ(c.objs, (std::vector<DuTrans*>{a, b}));
            ++n;
        }
        return n;
    }
    QAnimClient* Client() { return dynamic_cast<QAnimClient*>(rec.get()); }

    DuTrans* a = nullptr;
    DuTrans* b = nullptr;
    refptr<ObjUndo> rec;
};

TEST_F(TxtCoordUndoTest, RegistryMakesTheRecordForTheChannel) {
    Capture();
    auto* txt = dynamic_cast<TxtCoordUndo*>(rec.get());
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(rec->GetChannels(), OBJ_TEXTURE_COORDS);
    EXPECT_EQ(rec->GetHost(), &scene);
    EXPECT_EQ(txt->CastTo(GUID{}), nullptr);
}

TEST_F(TxtCoordUndoTest, UndoGlidesForOneSecondAndEndsExactly) {
    FileChange();
    ASSERT_TRUE(undoHost->Undo());
    // Started: nothing moved yet, the listener is registered, the host steps the record.
    ExpectCoords(ChangedA(), ChangedB());
    EXPECT_EQ(scene.Listeners().size(), 1u);
    EXPECT_TRUE(GetGlobalAnimHost()->IsAnimatingQ(Client()));
    ASSERT_EQ(scene.ChannelRequests().size(), 1u);
    EXPECT_EQ(scene.ChannelRequests()[0].channels, OBJ_TEXTURE_COORDS);
    EXPECT_TRUE(scene.ChannelRequests()[0].prepare);

    StepAt(10.25);
    ExpectCoords(Shifted(kOrigA, 3, 6), Shifted(kOrigB, 3, 6));
    StepAt(10.5);
    ExpectCoords(Shifted(kOrigA, 2, 4), Shifted(kOrigB, 2, 4));
    StepAt(10.75);
    ExpectCoords(Shifted(kOrigA, 1, 2), Shifted(kOrigB, 1, 2));
    EXPECT_EQ(CoordNotices(), 3u);
    StepAt(11.0);
    ExpectCoords(kOrigA, kOrigB);
    EXPECT_EQ(CoordNotices(), 4u); // one per step and one at the end
    EXPECT_TRUE(scene.Listeners().empty());
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);

    // Redo glides back the same way and ends on the changed values.
    ASSERT_TRUE(undoHost->Redo());
    StepAt(11.5);
    ExpectCoords(Shifted(kOrigA, 2, 4), Shifted(kOrigB, 2, 4));
    StepAt(12.0);
    ExpectCoords(ChangedA(), ChangedB());
}

TEST_F(TxtCoordUndoTest, StepAfterTheSecondEndsWithoutALastInterpolation) {
    FileChange();
    ASSERT_TRUE(undoHost->Undo());
    StepAt(12.5);
    ExpectCoords(kOrigA, kOrigB);
    EXPECT_EQ(CoordNotices(), 1u);
}

// Redo asked halfway into an undo turns the objects back from where they are; they reach the
// changed values as long after as the undo had run, and the record is as before the undo.
TEST_F(TxtCoordUndoTest, RedoDuringAnUndoReversesIt) {
    FileChange();
    ASSERT_TRUE(undoHost->Undo());
    StepAt(10.5);
    ExpectCoords(Shifted(kOrigA, 2, 4), Shifted(kOrigB, 2, 4));
    ASSERT_TRUE(undoHost->Redo());
    ExpectCoords(Shifted(kOrigA, 2, 4), Shifted(kOrigB, 2, 4));
    StepAt(10.75);
    ExpectCoords(Shifted(kOrigA, 3, 6), Shifted(kOrigB, 3, 6));
    StepAt(11.0);
    ExpectCoords(ChangedA(), ChangedB());
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);

    // Undo once more restores the old coordinates exactly: the saved states were not disturbed.
    ASSERT_TRUE(undoHost->Undo());
    StepAt(12.0);
    ExpectCoords(kOrigA, kOrigB);
}

struct ImmediateCase {
    const char* name;
    std::function<void(TxtCoordUndoTest&)> change; // after the capture of a and b
    Coords afterUndoA;                             // what a holds after the undo
};

void PrintTo(const ImmediateCase& c, std::ostream* os) {
    *os << c.name;
}

class TxtCoordImmediate : public TxtCoordUndoTest, public testing::WithParamInterface<ImmediateCase> {
public:
    // Made public for the case table.
    using TxtCoordUndoTest::a;
    using TxtCoordUndoTest::rec;
};

// Whatever stops one object from gliding makes the whole record jump: both objects hold their old
// coordinates right after the undo, with one notice and no animation.
TEST_P(TxtCoordImmediate, WholeRecordUndoesAtOnce) {
    const ImmediateCase& c = GetParam();
    Capture();
    ChangeBoth();
    c.change(*this);
    ASSERT_TRUE(rec->AddIt(true, 77));
    scene.ClearRecords();
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(CoordsOf(a), c.afterUndoA);
    EXPECT_EQ(CoordsOf(b), kOrigB);
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    EXPECT_TRUE(scene.Listeners().empty());
    EXPECT_EQ(scene.ObjsChanges().size(), 1u);
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_EQ(CoordsOf(b), ChangedB());
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, TxtCoordImmediate,
    testing::Values(ImmediateCase{"IndexTriplesChanged",
                                  [](TxtCoordUndoTest& fx) {
                                      auto& f = static_cast<TxtCoordImmediate&>(fx);
                                      f.a->tcIdx.Add(IVector(0, 1, 2));
                                      f.a->tcIdx.Add(IVector(0, 2, 3));
                                  },
                                  kOrigA},
                    ImmediateCase{"CoordinateCountChanged",
                                  [](TxtCoordUndoTest& fx) {
                                      static_cast<TxtCoordImmediate&>(fx).a->tcoords.Add(FPoint(9, 9));
                                  },
                                  kOrigA},
                    ImmediateCase{
                        "NoAnimation",
                        [](TxtCoordUndoTest& fx) { static_cast<TxtCoordImmediate&>(fx).rec->NoAnimation(); },
                        kOrigA}),
    zel::test::CaseName());

TEST_F(TxtCoordUndoTest, EmptySavedCoordinatesUndoAtOnce) {
    a->tcoords.Free();
    Capture();
    ChangeBoth();
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_TRUE(CoordsOf(a).empty());
    EXPECT_EQ(CoordsOf(b), kOrigB);
}

TEST_F(TxtCoordUndoTest, RecordWithoutHostOrInsideACompositeNeverAnimates) {
    refptr<TxtCoordUndo> lone(CreateTxtCoordUndo(nullptr));
    DuTrans* both[2] = {a, b};
    lone->AddObjs(both, 2);
    ChangeBoth();
    static_cast<IUndoInfo*>(lone.get())->Undo();
    ExpectCoords(kOrigA, kOrigB);
    static_cast<IUndoInfo*>(lone.get())->Redo();
    ExpectCoords(ChangedA(), ChangedB());
    lone = nullptr;

    // With a second channel that changed too, the filed record is a composite, whose members
    // undo at once.
    SetCoords(a, kOrigA);
    SetCoords(b, kOrigB);
    Capture(OBJ_TEXTURE_COORDS | OBJ_TRANSFORM);
    ChangeBoth();
    CTransform moved;
    moved.trans = FVector(1, 2, 3);
    a->SetTransform(moved);
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    ExpectCoords(kOrigA, kOrigB);
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
}

struct StopCase {
    const char* name;
    bool request; // a channel request (PrepareChannels) rather than a change notice
    ObjMask channels;
    bool stops;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class TxtCoordListener : public TxtCoordUndoTest, public testing::WithParamInterface<StopCase> {};

TEST_P(TxtCoordListener, StopsWithExactValuesWhenAskedOrReplaced) {
    const StopCase& c = GetParam();
    FileChange();
    ASSERT_TRUE(undoHost->Undo());
    StepAt(10.25);
    if (c.request) {
        scene.PrepareChannels(c.channels);
    } else {
        DuTrans* other = a;
        scene.NotifyObjsChanged(aryptr<DuTrans*>(&other, 1), c.channels);
    }
    if (c.stops) {
        ExpectCoords(kOrigA, kOrigB);
        EXPECT_TRUE(scene.Listeners().empty());
        EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    } else {
        ExpectCoords(Shifted(kOrigA, 3, 6), Shifted(kOrigB, 3, 6));
        EXPECT_EQ(scene.Listeners().size(), 1u);
        StepAt(11.0);
        ExpectCoords(kOrigA, kOrigB);
    }
}

INSTANTIATE_TEST_SUITE_P(Notices, TxtCoordListener,
                         testing::Values(StopCase{"SelectChange", false, OBJ_SELECT, true},
                                         StopCase{"ReplaceChange", false, OBJ_REPLACE, true},
                                         StopCase{"TransformChange", false, OBJ_TRANSFORM, false},
                                         StopCase{"SelectRequest", true, OBJ_SELECT, true},
                                         StopCase{"ReplaceRequest", true, OBJ_REPLACE, true},
                                         StopCase{"CoordsRequest", true, OBJ_TEXTURE_COORDS, true},
                                         StopCase{"GeometryRequest", true, OBJ_GEOMETRY, false}),
                         zel::test::CaseName());

TEST_F(TxtCoordUndoTest, StopOnAnIdleRecordOnlyDisconnects) {
    FileChange();
    auto* listener = dynamic_cast<ChannelChangeListener*>(rec.get());
    ASSERT_NE(listener, nullptr);
    listener->StopRunning(true);
    EXPECT_TRUE(scene.Calls().empty());
    ExpectCoords(ChangedA(), ChangedB());
}

TEST_F(TxtCoordUndoTest, SavedCoordinatesUntilCompared) {
    Capture();
    auto* txt = dynamic_cast<TxtCoordUndo*>(rec.get());
    ASSERT_NE(txt, nullptr);
    ChangeBoth();
    aryptr<FPoint> savedA = txt->GetSavedTxtCoords(a);
    ASSERT_EQ(savedA.Count(), 4);
    EXPECT_EQ(savedA[2].x, 1.0f);
    EXPECT_EQ(savedA[2].y, 1.0f);
    DuTrans other;
    EXPECT_EQ(txt->GetSavedTxtCoords(&other).Count(), 0);
    ASSERT_TRUE(rec->AddIt(true, 77));
    EXPECT_EQ(txt->GetSavedTxtCoords(a).Count(), 0);
    EXPECT_EQ(txt->GetSavedTxtCoords(a).Items(), nullptr);
}

TEST_F(TxtCoordUndoTest, UnchangedRecordIsDropped) {
    Capture();
    EXPECT_FALSE(rec->RemoveUnchanged());
    EXPECT_FALSE(rec->AddIt(true, 77));
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
}

// Coordinates written again, with -0 for 0, are no change; one changed coordinate is.
TEST_F(TxtCoordUndoTest, EqualValuesAreNoChange) {
    Capture();
    Coords negZero = kOrigA;
    for (auto& p : negZero) {
        p.first = p.first == 0 ? -0.0f : p.first;
        p.second = p.second == 0 ? -0.0f : p.second;
    }
    SetCoords(a, negZero);
    EXPECT_FALSE(rec->RemoveUnchanged());
    Capture();
    Coords moved = kOrigB;
    moved[3].second = 2.5f;
    SetCoords(b, moved);
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    StepAt(11.5); // past the glide
    ExpectCoords(negZero, kOrigB);
}

TEST_F(TxtCoordUndoTest, ObjectsGivenTwiceAreCapturedOnce) {
    refptr<TxtCoordUndo> r(CreateTxtCoordUndo(&scene));
    DuTrans* twice[3] = {a, a, b};
    r->AddObjs(twice, 3);
    r->AddObjs(twice, 1);
    ChangeBoth();
    r->Undo(false);
    ExpectCoords(kOrigA, kOrigB);
    r->Redo(false);
    ExpectCoords(ChangedA(), ChangedB());
}

// Clearing the undo list during an animation: the animation host keeps the record alive until it
// ends, and its end leaves nothing registered anywhere.
TEST_F(TxtCoordUndoTest, ClearedDuringTheAnimationStillEndsCleanly) {
    FileChange();
    ASSERT_TRUE(undoHost->Undo());
    rec = nullptr;
    undoHost->Clear();
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 1);
    StepAt(10.5);
    ExpectCoords(Shifted(kOrigA, 2, 4), Shifted(kOrigB, 2, 4));
    StepAt(11.0);
    ExpectCoords(kOrigA, kOrigB);
}

} // namespace
} // namespace zel::test
