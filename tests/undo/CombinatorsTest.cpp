// Pairs, lists and composite records: order of redo and undo, collapsing, notices, references, memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Guid.h"
#include "tests/support/CaseNames.h"
#include "tests/undo/TestRecords.h"
#include "undo/ManyObjUndoes.h"
#include "undo/ManyUndoes.h"
#include "undo/Undo2.h"

namespace zel::test {
namespace {

using Ops = std::vector<std::string>;

// Three instrumented records a, b, c on one log.
class RecordsFixture : public ::testing::Test {
protected:
    FakeRecord* Make(const char* name, RecordCounters* counters) {
        return new FakeRecord(name, &log, counters);
    }

    // Members are built in this order and destroyed in reverse. The log and the counters must come
    // before a, b and c: the records get their addresses when they are made and still write to the
    // log when they are destroyed.
    OpLog log;
    RecordCounters ca, cb, cc;
    refptr<IUndoInfo> a{Make("a", &ca)};
    refptr<IUndoInfo> b{Make("b", &cb)};
    refptr<IUndoInfo> c{Make("c", &cc)};
};

// MakeUndo2 over the four null patterns.
struct PairCase {
    const char* name;
    bool withA, withB;
    Ops redo, undo; // what Redo and Undo of the result run; empty with a null result
};
void PrintTo(const PairCase& row, std::ostream* os) {
    *os << row.name;
}

class MakeUndo2Table : public RecordsFixture, public ::testing::WithParamInterface<PairCase> {};

TEST_P(MakeUndo2Table, JoinsOnlyTwoRecords) {
    const PairCase& pc = GetParam();
    IUndoInfo* ra = pc.withA ? a.get() : nullptr;
    IUndoInfo* rb = pc.withB ? b.get() : nullptr;
    refptr<IUndoInfo> r = MakeUndo2(ra, rb);
    if (!pc.withA && !pc.withB) {
        EXPECT_FALSE(r);
        return;
    }
    if (pc.withA != pc.withB) {
        EXPECT_EQ(r.get(), pc.withA ? ra : rb); // the record itself, not a pair
        return;
    }
    // One reference from the fixture and one from the pair.
    EXPECT_EQ(ca.refs, 2);
    EXPECT_EQ(cb.refs, 2);
    r->Redo();
    EXPECT_EQ(log.ops, pc.redo);
    log.ops.clear();
    r->Undo();
    EXPECT_EQ(log.ops, pc.undo);
    log.ops.clear();
    // The fixture lets go first, so the pair holds the last references and the release of r
    // destroys both records. If the fixture still held them, nothing would be logged at that
    // point.
    a = refptr<IUndoInfo>();
    b = refptr<IUndoInfo>();
    r = refptr<IUndoInfo>(); // releases second, then first
    EXPECT_EQ(log.ops, (Ops{"b.Destroy", "a.Destroy"}));
}

// The rows with a null leave both lists empty, since the test returns before it reads them.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeUndo2Table,
    ::testing::Values(PairCase{"BothNull", false, false, {}, {}}, PairCase{"SecondNull", true, false, {}, {}},
                      PairCase{"FirstNull", false, true, {}, {}},
                      PairCase{"Both", true, true, {"a.Redo", "b.Redo"}, {"b.Undo", "a.Undo"}}),
    zel::test::CaseName());

TEST_F(RecordsFixture, ManyUndoesRedoesInOrderAndUndoesInReverse) {
    refptr<ManyUndoes> many(CreateManyUndoes());
    many->Add(a.get());
    many->Add(nullptr);
    many->Add(b.get());
    many->Add(c.get());
    EXPECT_EQ(many->GetUndos().Count(), 3);
    many->Redo();
    EXPECT_EQ(log.ops, (Ops{"a.Redo", "b.Redo", "c.Redo"}));
    log.ops.clear();
    many->Undo();
    EXPECT_EQ(log.ops, (Ops{"c.Undo", "b.Undo", "a.Undo"}));
    EXPECT_EQ((std::vector<int>{ca.refs, cb.refs, cc.refs}), (std::vector<int>{2, 2, 2}));
    many = refptr<ManyUndoes>();
    EXPECT_EQ((std::vector<int>{ca.refs, cb.refs, cc.refs}), (std::vector<int>{1, 1, 1}));
}

TEST_F(RecordsFixture, CreateFromListSkipsNullsAndLeavesTheListAlone) {
    RefTAry<IUndoInfo> list;
    list.Add(nullptr);
    list.Add(a.get());
    list.Add(nullptr);
    refptr<ManyUndoes> many(CreateManyUndoes(list));
    // The nulls stay in the caller's list; the new record leaves them out of its own.
    EXPECT_EQ(list.Count(), 3);
    ASSERT_EQ(many->GetUndos().Count(), 1);
    EXPECT_EQ(many->GetUndos()[0], a.get());
    EXPECT_EQ(ca.refs, 3); // fixture, list, many
    temp_refptr<IUndoInfo> s = many->Simplify();
    EXPECT_EQ(s.get(), a.get());
}

TEST_F(RecordsFixture, SimplifyCollapsesByCount) {
    // Simplify goes by the number of records: none gives null, one gives that record itself, as
    // the test above shows, and two give the list unchanged.
    refptr<ManyUndoes> none(CreateManyUndoes());
    EXPECT_FALSE(none->Simplify());
    refptr<ManyUndoes> two(CreateManyUndoes());
    two->Add(a.get());
    two->Add(b.get());
    temp_refptr<IUndoInfo> s = two->Simplify();
    EXPECT_EQ(s.get(), static_cast<IUndoInfo*>(two.get()));
}

TEST_F(RecordsFixture, ManyUndoesSplitsEachRecordAmongItsHolders) {
    refptr<ManyUndoes> many(CreateManyUndoes());
    many->Add(a.get()); // held by the fixture and the list: share 1/2
    many->Add(b.get());
    RefTAry<IUndoInfo> third;
    third.Add(b.get()); // b: fixture, list, third: share 1/3
    double used = 0, allocated = 0, blocks = 0;
    many->AddMemUsage(used, allocated, blocks);
    double shares = 1.0 / 2 + 1.0 / 3;
    // A record counts for 8 bytes and one block, weighted by its share: 1/2 + 1/3 = 5/6, so about
    // 6.67 bytes and 0.83 blocks. The rest is the list's own array of two pointers, which is one
    // block. Weighting keeps a record with several holders from being counted in full by each.
    EXPECT_DOUBLE_EQ(used, 2 * double(sizeof(void*)) + 8 * shares);
    EXPECT_DOUBLE_EQ(allocated, 2 * double(sizeof(void*)) + 8 * shares);
    EXPECT_DOUBLE_EQ(blocks, 1 + shares);
    // Reading the count leaves it as it was.
    EXPECT_EQ(ca.refs, 2);
    EXPECT_EQ(cb.refs, 3);
}

// A composite of a record on `value` (Transform) and one on `sel` (Replace) over objects a and b.
class CompositeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        a.value = 1;
        b.value = 2;
        a.sel = 0;
        b.sel = 1;
        comp = refptr<ManyObjUndoesImpl>(new ManyObjUndoesImpl(&host));
        // The fixture keeps these two as plain pointers while the composite holds the references.
        // A child that RemoveUnchanged drops must not be used through them afterwards.
        xform = new IntUndo(&host, OBJ_TRANSFORM, &TestObj::value);
        repl = new IntUndo(&host, OBJ_REPLACE, &TestObj::sel);
        comp->Add(xform);
        comp->Add(nullptr);
        comp->Add(repl);
    }
    void Capture(std::vector<DuTrans*> objs) { comp->AddObjs(objs.data(), int(objs.size())); }
    static std::vector<DuTrans*> Objs(aryptr<DuTrans*> o) {
        return std::vector<DuTrans*>(o.begin(), o.end());
    }

    FakeSceneHost host;
    TestObj a, b;
    DuTrans* ta = AsTrans(&a);
    DuTrans* tb = AsTrans(&b);
    refptr<ManyObjUndoesImpl> comp;
    IntUndo* xform; // held by the composite
    IntUndo* repl;
};

TEST_F(CompositeFixture, AnnouncesOnceForAllChildren) {
    Capture({ta, tb});
    a.value = 5;
    b.sel = 0;
    EXPECT_EQ(comp->GetChannels(), OBJ_TRANSFORM | OBJ_REPLACE);

    comp->Undo(true);
    EXPECT_EQ((std::vector<int>{a.value, b.sel}), (std::vector<int>{1, 1}));
    // The children turn direction together with the composite, so the Redo below reaches both of
    // them.
    EXPECT_FALSE(xform->DoneQ());
    EXPECT_FALSE(repl->DoneQ());
    // The pre-notice names every channel, the notice all but Replace; the children say nothing.
    EXPECT_EQ(host.calls, (std::vector<HostCall>{PrepareCall(OBJ_TRANSFORM | OBJ_REPLACE),
                                                 NotifyCall({ta, tb}, OBJ_TRANSFORM)}));
    host.calls.clear();
    comp->Redo(true);
    EXPECT_EQ((std::vector<int>{a.value, b.sel}), (std::vector<int>{5, 0}));
    EXPECT_EQ(host.calls.size(), 2u);
    host.calls.clear();
    // The composite is already redone, so this call must change nothing. The objects hold 5 and 0
    // and the records 1 and 1, which Restore then writes. A further exchange here would leave 5
    // and 0 in the records, and Restore would write those.
    comp->Redo(false);
    comp->Restore(false);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ((std::vector<int>{a.value, b.sel}), (std::vector<int>{1, 1}));
}

TEST_F(CompositeFixture, ChildrenRedoInOrderAndUndoInReverse) {
    Ops trace;
    // One shared trace shows the order across the children. Undo runs backwards; Restore runs
    // forwards, like Redo.
    xform->trace = repl->trace = &trace;
    xform->name = "x";
    repl->name = "r";
    Capture({ta});
    comp->Undo(false);
    comp->Redo(false);
    comp->Restore(false);
    EXPECT_EQ(trace, (Ops{"r.Undo", "x.Undo", "x.Redo", "r.Redo", "x.Restore", "r.Restore"}));
}

TEST_F(CompositeFixture, PruningCollapsesToTheLoneChangedChild) {
    Capture({ta, tb});
    b.sel = 9;
    // No value changed, so xform goes; repl keeps b alone, since a.sel is still 0. The composite
    // itself is cut down to one child and that child is returned in its place, so a caller must go
    // on with the result.
    temp_refptr<ObjUndo> r = comp->RemoveUnchanged();
    EXPECT_EQ(r.get(), static_cast<ObjUndo*>(repl));
    ASSERT_EQ(comp->GetChildren().Count(), 1);
    EXPECT_EQ(Objs(repl->GetObjs()), std::vector<DuTrans*>{tb});
}

TEST_F(CompositeFixture, PruningKeepsTheCompositeForTwoChangedChildren) {
    Capture({ta, tb});
    a.value = 3;
    b.sel = 9;
    temp_refptr<ObjUndo> r = comp->RemoveUnchanged();
    EXPECT_EQ(r.get(), static_cast<ObjUndo*>(comp.get()));
    EXPECT_EQ(comp->GetChildren().Count(), 2);
}

TEST_F(CompositeFixture, PruningNothingChangedGivesNull) {
    Capture({ta, tb});
    EXPECT_FALSE(comp->RemoveUnchanged());
    EXPECT_EQ(comp->GetChildren().Count(), 0);
}

TEST_F(CompositeFixture, SimplifyBuildsANewCompositeAndDropsNullChildren) {
    Capture({ta, tb});
    temp_refptr<ObjUndo> s = comp->Simplify();
    ASSERT_TRUE(s);
    EXPECT_NE(s.get(), static_cast<ObjUndo*>(comp.get()));
    auto* simple = static_cast<ManyObjUndoesImpl*>(UndoCastTo(s.get(), IID_ManyObjUndoes));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(Objs(simple->GetObjs()), (std::vector<DuTrans*>{ta, tb}));
    EXPECT_EQ(simple->GetChildren().Count(), 2);

    // The child made with false falls away in Simplify, so xform alone is left and comes back
    // without a new composite around it.
    refptr<IntUndo> quiet(new IntUndo(&host, OBJ_TEXTURE_SELECT, &TestObj::value, false));
    refptr<ManyObjUndoesImpl> two(new ManyObjUndoesImpl(&host));
    two->Add(xform);
    two->Add(quiet.get());
    temp_refptr<ObjUndo> lone = two->Simplify();
    EXPECT_EQ(lone.get(), static_cast<ObjUndo*>(xform));
    EXPECT_EQ(two->GetChildren().Count(), 2); // the composite itself is not changed
}

TEST_F(CompositeFixture, RepeatedCaptureGivesNoChildAnObjectTwice) {
    Capture({ta});
    Capture({ta, tb});
    EXPECT_EQ(Objs(comp->GetObjs()), (std::vector<DuTrans*>{ta, tb}));
    EXPECT_EQ(Objs(xform->GetObjs()), (std::vector<DuTrans*>{ta, tb}));
    EXPECT_EQ(Objs(repl->GetObjs()), (std::vector<DuTrans*>{ta, tb}));
    // This would expose a double capture. With 1 saved twice for a, Undo would exchange 4 for 1
    // and then 1 for 1, leaving 4 and 1 in the record; a Redo in the same order would end on 1
    // instead of 4.
    a.value = 4;
    comp->Undo(false);
    comp->Redo(false);
    EXPECT_EQ(a.value, 4);
}

TEST_F(CompositeFixture, AnswersItsInterfaceIdOnly) {
    // The cast gives a void*, so the address has to be that of the ManyObjUndoes base, which need
    // not equal the address of the whole object.
    EXPECT_EQ(UndoCastTo(comp.get(), IID_ManyObjUndoes),
              static_cast<void*>(static_cast<ManyObjUndoes*>(comp.get())));
    GUID other = IID_ManyObjUndoes;
    // One flipped bit is enough to make a different id.
    other.Data1 ^= 1;
    EXPECT_EQ(UndoCastTo(comp.get(), other), nullptr);
    EXPECT_EQ(UndoCastTo(xform, IID_ManyObjUndoes), nullptr);
    EXPECT_EQ(UndoCastTo(nullptr, IID_ManyObjUndoes), nullptr);
}

TEST_F(CompositeFixture, MemoryWeighsChildrenByTheirShare) {
    Capture({ta, tb});
    refptr<IntUndo> extra(xform); // xform now has two holders
    double used = 0, allocated = 0, blocks = 0;
    comp->AddMemUsage(used, allocated, blocks);
    double xu = 0, xa = 0, xb = 0, ru = 0, ra = 0, rb = 0;
    xform->AddMemUsage(xu, xa, xb);
    repl->AddMemUsage(ru, ra, rb);
    int n = comp->GetChildren().Count();
    int cap = comp->GetChildren().Capacity();
    // With two holders, xform counts half: 4 of its 8 bytes and half of what it reports for its
    // contents. repl has the composite as its one holder and counts in full. The first term is the
    // composite's array of child pointers, by count for used and by capacity for allocated.
    EXPECT_DOUBLE_EQ(used, n * double(sizeof(void*)) + 8 * 0.5 + 8 + 0.5 * xu + ru);
    EXPECT_DOUBLE_EQ(allocated, cap * double(sizeof(void*)) + 8 * 0.5 + 8 + 0.5 * xa + ra);
    EXPECT_DOUBLE_EQ(blocks, 1 + 0.5 + 1 + 0.5 * xb + rb);
}

TEST(ManyObjUndoes, FactoryHandsOutOneReference) {
    FakeSceneHost host;
    temp_refptr<ManyObjUndoes> m = CreateManyObjUndoes(&host);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetHost(), &host);
    // The returned temp_refptr holds the one reference; a second would keep the composite alive
    // after the caller lets go.
    EXPECT_EQ(RefCountOf(m.get()), 1);
    EXPECT_EQ(m->GetChannels(), OBJ_NONE);
}

} // namespace
} // namespace zel::test
