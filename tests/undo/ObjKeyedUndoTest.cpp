// The object-keyed record template, driven through a small int-valued record.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/CaseNames.h"
#include "tests/undo/TestRecords.h"

namespace zel::test {
namespace {

// The whole observable state of the record and its objects after one step.
struct RecordState {
    // True after a capture and after Redo, false after Undo. Restore leaves it as it was, so it
    // can be false while the objects show the change.
    bool done;
    std::vector<int> objValues;       // a, b, c
    std::vector<DuTrans*> recordObjs; // the record's object list
    std::vector<int> saved;           // the record's values
    std::vector<HostCall> newCalls;   // what the scene host heard in this step
};

// Three objects with the distinct values 1, 2 and 3 share one record on the OBJ_SELECT channel. A
// test changes the objects directly, drives the record and passes the full state it wants after
// each step to Expect.
class ObjKeyedUndoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        a.value = 1;
        b.value = 2;
        c.value = 3;
        rec = refptr<IntUndo>(new IntUndo(&host, OBJ_SELECT));
    }

    std::vector<DuTrans*> All() { return {AsTrans(&a), AsTrans(&b), AsTrans(&c)}; }
    void Capture(std::vector<DuTrans*> objs) { rec->AddObjs(objs.data(), int(objs.size())); }

    // Compares the objects, the record and the host's new calls in one go. Call it after every
    // step that may reach the host: calls left unchecked would be counted towards the next step.
    void Expect(const RecordState& want, const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(rec->DoneQ(), want.done);
        EXPECT_EQ((std::vector<int>{a.value, b.value, c.value}), want.objValues);
        aryptr<DuTrans*> objs = rec->GetObjs();
        EXPECT_EQ(std::vector<DuTrans*>(objs.begin(), objs.end()), want.recordObjs);
        const TAry<int>& values = rec->GetValues();
        EXPECT_EQ(std::vector<int>(values.begin(), values.end()), want.saved);
        std::vector<HostCall> calls(host.calls.begin() + seen, host.calls.end());
        EXPECT_EQ(calls, want.newCalls);
        // Moves on even when a check above failed, since EXPECT_EQ does not return, so one wrong
        // step does not spill its calls into the next.
        seen = host.calls.size();
    }

    // The host and the objects are declared before rec and so are destroyed after it; the record
    // holds plain pointers to them.
    FakeSceneHost host;
    TestObj a, b, c;
    refptr<IntUndo> rec;
    // How many entries of host.calls earlier Expect calls have already compared.
    std::size_t seen = 0;
};

TEST_F(ObjKeyedUndoFixture, CaptureUndoRedoRestore) {
    DuTrans* tb = AsTrans(&b);
    ObjMask m = OBJ_SELECT;
    Capture(All());
    Expect({true, {1, 2, 3}, All(), {1, 2, 3}, {}}, "capture");

    b.value = 20;
    // Pruning works in place and hands back the same record. Only b differs from its saved value
    // (20 against 2), so a and c leave both lists.
    temp_refptr<ObjUndo> pruned = rec->RemoveUnchanged();
    EXPECT_EQ(pruned.get(), rec.get());
    EXPECT_EQ(rec->GetValues().Capacity(), 1);
    Expect({true, {1, 20, 3}, {tb}, {2}, {}}, "prune");

    // Undo exchanges rather than copies: b gets 2 back and the record now holds 20, ready for
    // Redo. The host hears a prepare call before the change and a notice after it.
    rec->Undo(true);
    Expect({false, {1, 2, 3}, {tb}, {20}, {PrepareCall(m), NotifyCall({tb}, m)}}, "undo");
    EXPECT_TRUE(rec->lastUndoing);

    // The done flag stops this call. Another exchange would put 20 back into b.
    rec->Undo(true);
    Expect({false, {1, 2, 3}, {tb}, {20}, {}}, "undo again does nothing");

    rec->Redo(true);
    Expect({true, {1, 20, 3}, {tb}, {2}, {PrepareCall(m), NotifyCall({tb}, m)}}, "redo");
    EXPECT_FALSE(rec->lastUndoing);

    rec->Redo(true);
    Expect({true, {1, 20, 3}, {tb}, {2}, {}}, "redo again does nothing");

    // Undo without an argument, reached through the interface, acts like Undo(true).
    static_cast<IUndoInfo*>(rec.get())->Undo();
    Expect({false, {1, 2, 3}, {tb}, {20}, {PrepareCall(m), NotifyCall({tb}, m)}},
           "undo of IUndoInfo notifies");

    // Restore copies without exchanging: b goes from 2 to 20, the record keeps 20 and the done
    // flag does not move.
    rec->Restore(false);
    Expect({false, {1, 20, 3}, {tb}, {20}, {}}, "quiet restore shows the change, record stays undone");

    rec->Restore(true);
    Expect({false, {1, 20, 3}, {tb}, {20}, {PrepareCall(m), NotifyCall({tb}, m)}}, "restore with notice");

    // The exchange still runs, but both sides hold 20 after the restores, so the saved value stays
    // 20 and not 2 as after the earlier redo.
    rec->Redo(false);
    Expect({true, {1, 20, 3}, {tb}, {20}, {}}, "quiet redo");
}

TEST_F(ObjKeyedUndoFixture, EmptyCaptureIsDoneAndPrunesToNull) {
    // A null array is accepted with a count of 0, and the record still becomes done.
    rec->AddObjs(nullptr, 0);
    Expect({true, {1, 2, 3}, {}, {}, {}}, "empty capture");
    EXPECT_FALSE(rec->RemoveUnchanged());
}

TEST_F(ObjKeyedUndoFixture, RepeatedObjectsAreCapturedOnce) {
    DuTrans* ta = AsTrans(&a);
    DuTrans* tb = AsTrans(&b);
    DuTrans* tc = AsTrans(&c);
    // Repeats are dropped within one call and across calls, keeping first-seen order. Five entries
    // give three reads.
    Capture({ta, ta, tb});
    Capture({tb, tc});
    Expect({true, {1, 2, 3}, {ta, tb, tc}, {1, 2, 3}, {}}, "capture");
    EXPECT_EQ(rec->ops.get, 3);

    a.value = 10;
    // A second entry for a would break this round trip: exchanged in list order, Undo would leave
    // {10, 1} saved, and Redo would set a to 10 and then back to 1.
    rec->Undo(false);
    rec->Redo(false);
    Expect({true, {10, 2, 3}, {ta, tb, tc}, {1, 2, 3}, {}}, "undo and redo keep the change");
}

TEST_F(ObjKeyedUndoFixture, CaptureGrowsByTheArrayRule) {
    Capture({AsTrans(&a), AsTrans(&b)});
    EXPECT_EQ(rec->GetValues().Capacity(), 2); // max(2 * 0, 2)
    Capture({AsTrans(&c)});
    EXPECT_EQ(rec->GetValues().Capacity(), 4); // max(2 * 2, 3)
}

TEST_F(ObjKeyedUndoFixture, MemoryCountsBothArrays) {
    Capture(All());
    b.value = 5;
    // Nonzero and different starting totals reveal a value that is overwritten instead of added
    // to. The two arrays count as two blocks, hence 3 + 2 = 5.
    double used = 1, allocated = 2, blocks = 3; // totals are added to, never reset
    rec->AddMemUsage(used, allocated, blocks);
    EXPECT_EQ(used, 1 + 3 * double(sizeof(DuTrans*)) + 3 * double(sizeof(int)));
    EXPECT_EQ(allocated, 2 + 3 * double(sizeof(DuTrans*)) + 3 * double(sizeof(int)));
    EXPECT_EQ(blocks, 5);

    rec->RemoveUnchanged();
    used = allocated = blocks = 0;
    rec->AddMemUsage(used, allocated, blocks);
    EXPECT_EQ(used, double(sizeof(DuTrans*) + sizeof(int)));
    EXPECT_EQ(allocated, used); // pruning cuts the capacity to the count
    EXPECT_EQ(blocks, 2);
}

// Passing true asks for a notice, but with a null host the values change and nobody is told. Undo
// leaves 8 in the record, which Restore then writes back.
TEST(ObjKeyedUndo, WithoutHostChangesButNeverNotifies) {
    TestObj o;
    o.value = 4;
    refptr<IntUndo> rec(new IntUndo(nullptr, OBJ_TRANSFORM));
    DuTrans* t = AsTrans(&o);
    rec->AddObjs(&t, 1);
    o.value = 8;
    rec->Undo(true);
    EXPECT_EQ(o.value, 4);
    rec->Restore(true);
    EXPECT_EQ(o.value, 8);
    EXPECT_EQ(rec->GetHost(), nullptr);
}

// Pruning: which objects stay for which changes.
struct PruneCase {
    const char* name;
    std::vector<int> after; // the objects' values after the change (captured: 1, 2, 3)
    std::vector<int> kept;  // indices of the objects the record keeps; empty: the result is null
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of raw bytes.
void PrintTo(const PruneCase& row, std::ostream* os) {
    *os << row.name;
}

class ObjKeyedPrune : public ::testing::TestWithParam<PruneCase> {};

TEST_P(ObjKeyedPrune, KeepsExactlyTheChangedObjects) {
    const PruneCase& pc = GetParam();
    FakeSceneHost host;
    TestObj objs[3];
    std::vector<DuTrans*> ts;
    for (int i = 0; i < 3; ++i) {
        // Object i starts at i + 1, which is why the wanted saved value of a kept index is also i
        // + 1.
        objs[i].value = i + 1;
        ts.push_back(AsTrans(&objs[i]));
    }
    refptr<IntUndo> rec(new IntUndo(&host, OBJ_TRANSFORM));
    rec->AddObjs(ts.data(), 3);
    for (int i = 0; i < 3; ++i)
        objs[i].value = pc.after[i];

    temp_refptr<ObjUndo> r = rec->RemoveUnchanged();
    std::vector<DuTrans*> want;
    std::vector<int> wantSaved;
    for (int i : pc.kept) {
        want.push_back(ts[i]);
        wantSaved.push_back(i + 1);
    }
    aryptr<DuTrans*> got = rec->GetObjs();
    EXPECT_EQ(std::vector<DuTrans*>(got.begin(), got.end()), want);
    EXPECT_EQ(std::vector<int>(rec->GetValues().begin(), rec->GetValues().end()), wantSaved);
    EXPECT_EQ(rec->GetValues().Capacity(), int(want.size()));
    // A null result still leaves rec itself valid, with both lists emptied and their capacity cut
    // to 0, as checked above.
    if (want.empty()) {
        EXPECT_FALSE(r);
        return;
    }
    ASSERT_EQ(r.get(), rec.get());
    // Called directly, this sends the notice alone, without a prepare call, and names just the
    // objects that survived pruning.
    rec->NotifyHost();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0], NotifyCall(want, OBJ_TRANSFORM));
}

// OuterChanged needs the last entry moved down over the dropped middle one. ValuesExchanged holds
// the same set of values as before, so it passes only if each object is compared with its own
// saved value.
INSTANTIATE_TEST_SUITE_P(Cases, ObjKeyedPrune,
                         ::testing::Values(PruneCase{"NoneChanged", {1, 2, 3}, {}},
                                           PruneCase{"FirstChanged", {9, 2, 3}, {0}},
                                           PruneCase{"MiddleChanged", {1, 9, 3}, {1}},
                                           PruneCase{"LastChanged", {1, 2, 9}, {2}},
                                           PruneCase{"OuterChanged", {9, 2, 9}, {0, 2}},
                                           PruneCase{"AllChanged", {7, 8, 9}, {0, 1, 2}},
                                           PruneCase{"ValuesExchanged", {2, 1, 3}, {0, 1}}),
                         zel::test::CaseName());

} // namespace
} // namespace zel::test
