// The vertex-selection record on the settable clock: weights fading to exactly empty over one
// second and back, the immediate cases (face flags changed, animation off), pruning of unchanged
// selections (all zeros against empty, 0 against -0), and fades between arrays of different counts.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Guid.h"
#include "platform/renderers/AnimHost.h"
#include "tests/support/TestClockScope.h"
#include "tests/undo/SelectionScene.h"
#include "undo/UndoRegistry.h"
#include "undo/VertSelUndo.h"

namespace zel::test {
namespace {

const std::vector<float> kFull = {1, 0.5f, 2, 1, 1, 0.5f, 2, 1, 4};

class VertSelUndoTest : public ChannelScene {
protected:
    void SetUp() override {
        InitSelectionOnce();
        ChannelScene::SetUp();
        objs.push_back(MakeGrid(2, 2));
        a = objs.back().get();
        scene.AddObject(a);
    }
    // Both checks run while rec is still held: a finished record must have left the animation host
    // and the scene's listeners by itself, not through its destruction. The reference is dropped
    // before the base class tears its part down.
    void TearDown() override {
        EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
        EXPECT_TRUE(scene.Listeners().empty());
        rec = nullptr;
        ChannelScene::TearDown();
    }
    // Smart undo of the selection channel over a.
    void Capture() {
        // The record saves the state of this moment as its "before" side, so a test calls this
        // ahead of the edit it wants to undo.
        DuTrans* one[1] = {a};
        rec = CreateSmartUndo(&scene, aryptr<DuTrans*>(one, 1), GetVertSelChannel());
        ASSERT_TRUE(rec);
    }
    void StepAt(double t) {
        clock.Set(t);
        GetGlobalAnimHost()->Step();
    }
    static std::vector<float> Scaled(const std::vector<float>& w, float s) {
        std::vector<float> out;
        for (float x : w)
            out.push_back(x * s);
        return out;
    }

    // The tests' times count from here: a fade started at 10.0 is a quarter done at 10.25 and over
    // at 11.0.
    TestClockScope clock{10.0};
    DuTrans* a = nullptr;
    refptr<ObjUndo> rec;
};

TEST_F(VertSelUndoTest, RegistryMakesTheRecordForTheChannel) {
    Capture();
    EXPECT_EQ(rec->GetChannels(), GetVertSelChannel());
    EXPECT_EQ(rec->GetHost(), &scene);
    EXPECT_EQ(rec->CastTo(GUID{}), nullptr);
}

TEST_F(VertSelUndoTest, UndoFadesToExactlyEmptyAndRedoFadesBack) {
    Capture();
    SetWeights(a, kFull);
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(RawWeights(a), kFull); // started: nothing moved yet
    StepAt(10.25);
    // A quarter of the way from w to 0 leaves 0.75w: the weight 2 reads 1.5 here.
    EXPECT_EQ(RawWeights(a), Scaled(kFull, 0.75f));
    StepAt(10.5);
    EXPECT_EQ(RawWeights(a), Scaled(kFull, 0.5f));
    StepAt(11.0);
    EXPECT_TRUE(RawWeights(a).empty());
    EXPECT_FALSE(AnyVertsSelectedQ(a));
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);

    // The redo starts its fade at the clock's time of the call, so a quarter second later the
    // weights are back to 0.25w.
    clock.Set(20.0);
    ASSERT_TRUE(undoHost->Redo());
    StepAt(20.25);
    EXPECT_EQ(RawWeights(a), Scaled(kFull, 0.25f));
    // Half a second past the end: the fade stops at the saved weights and does not run on to 1.5w.
    StepAt(21.5);
    EXPECT_EQ(RawWeights(a), kFull);
    EXPECT_EQ(GetNumSelVerts(a), 9);
}

TEST_F(VertSelUndoTest, FaceFlagChangeMakesTheUndoImmediate) {
    Capture();
    SetWeights(a, kFull);
    PutFlag(a, 3, FACE_SELECTED, true);
    GetVertSel(a)->SelChanged();
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    // No StepAt comes between the undo and these checks, so the whole change must have happened
    // inside Undo.
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    EXPECT_TRUE(RawWeights(a).empty());
    EXPECT_FALSE(HasFlag(a, 3, FACE_SELECTED));
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_EQ(RawWeights(a), kFull);
    EXPECT_TRUE(HasFlag(a, 3, FACE_SELECTED));
}

TEST_F(VertSelUndoTest, Flag16ChangeMakesTheUndoImmediate) {
    // Set before the capture, the weights are the same on both sides; the flag alone must make
    // AddIt keep the record.
    SetWeights(a, kFull);
    Capture();
    PutFlag(a, 5, FACE_FLAG_16, true);
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    EXPECT_FALSE(HasFlag(a, 5, FACE_FLAG_16));
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_TRUE(HasFlag(a, 5, FACE_FLAG_16));
}

TEST_F(VertSelUndoTest, AnimationOffUndoesAtOnce) {
    // Built directly, because the call in Capture passes no animation switch. The weight edit
    // below is one that fades in the other tests.
    rec = CreateVertSelUndo(&scene, false);
    DuTrans* one[1] = {a};
    rec->AddObjs(one, 1);
    SetWeights(a, kFull);
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    EXPECT_TRUE(RawWeights(a).empty());
}

struct UnchangedCase {
    const char* name;
    std::vector<float> before;
    std::vector<float> after;
};

// Lets GoogleTest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const UnchangedCase& c) {
    return os << c.name;
}

class VertSelUnchanged : public VertSelUndoTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(VertSelUnchanged, IsDroppedAndFilesNothing) {
    SetWeights(a, GetParam().before);
    Capture();
    SetWeights(a, GetParam().after);
    EXPECT_FALSE(rec->AddIt(true, 77));
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, VertSelUnchanged,
                         ::testing::Values(UnchangedCase{"EmptyToAllZeros", {}, std::vector<float>(9, 0.0f)},
                                           UnchangedCase{"AllZerosToEmpty", std::vector<float>(9, 0.0f), {}},
                                           UnchangedCase{"ZeroToMinusZero",
                                                         {1, 0, 0, 0, 0, 0, 0, 0, 1},
                                                         {1, -0.0f, 0, 0, 0, 0, 0, 0, 1}},
                                           UnchangedCase{"SameWeights", kFull, kFull}),
                         [](const ::testing::TestParamInfo<UnchangedCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(VertSelUndoTest, ChangedWeightIsKept) {
    SetWeights(a, kFull);
    Capture();
    std::vector<float> w = kFull;
    // One differing entry out of nine is enough to keep the record.
    w[4] = 3;
    SetWeights(a, w);
    EXPECT_TRUE(rec->AddIt(true, 77));
}

// Weights grown by one entry: the fade reads neither array past its end, the missing entry counts
// as 0, and the end state is exactly the saved array.
TEST_F(VertSelUndoTest, FadeBetweenDifferentCountsTreatsMissingEntriesAsZero) {
    SetWeights(a, kFull);
    Capture();
    std::vector<float> longer = Scaled(kFull, 2.0f);
    longer.push_back(8.0f);
    SetWeights(a, longer);
    ASSERT_TRUE(rec->AddIt(true, 77));
    ASSERT_TRUE(undoHost->Undo());
    StepAt(10.5);
    // Each shared entry goes from twice its weight back to the weight: 2w + (w - 2w) * 0.5 = 1.5w.
    std::vector<float> expect = Scaled(kFull, 1.5f);
    expect.push_back(4.0f); // 8 + (0 - 8) * 0.5
    EXPECT_EQ(RawWeights(a), expect);
    StepAt(11.0);
    // The tenth entry is gone at the end, not kept as a 0.
    EXPECT_EQ(RawWeights(a), kFull);
}

TEST_F(VertSelUndoTest, MemoryCountsTheSavedWeightsAndBits) {
    SetWeights(a, kFull);
    Capture();
    // AddMemUsage adds to its arguments, so they must start at 0.
    double used = 0, allocated = 0, blocks = 0;
    rec->AddMemUsage(used, allocated, blocks);
    // The object list, the state list, the weights, two bit sets of one word.
    EXPECT_GE(used, 9 * 4.0);
    EXPECT_EQ(blocks, 5.0);
}

} // namespace
} // namespace zel::test
