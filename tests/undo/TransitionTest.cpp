// Transitions: state changes spread depth first and stop at busy transitions, queued changes wait
// for Perform, relations are refused when they would duplicate or contradict, the queries follow
// the entry patterns, exceptions leave no transition busy, and implication blocks have frozen bits.

#include "undo/Transition.h"

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zel;

namespace {

// A transition that writes its notices into a shared log ("A+1" arrive on, "A-0" leave off, ...).
class Logged : public Transition {
public:
    Logged(const char* name, std::vector<std::string>* log) : Transition(false), log_(log) {
        SetName(cstring(name));
    }
    void OnLeave0() override { Note("-0"); }
    void OnLeave1() override { Note("-1"); }
    void OnArrive0() override { Note("+0"); }
    void OnArrive1() override {
        Note("+1");
        if (throwOnArrive) throw ErrorX("arrive failed");
    }
    using Transition::InternalSetState;
    bool throwOnArrive = false;

private:
    void Note(const char* what) { log_->push_back(std::string(GetName().c_str()) + what); }
    std::vector<std::string>* log_;
};

// Transitions A, B, C, D and the log of their notices; unlinks everything at the end so that the
// references between them do not keep them alive.
struct Net {
    std::vector<std::string> log;
    std::vector<refptr<Logged>> t;
    Net() {
        for (const char* n : {"A", "B", "C", "D"})
            t.emplace_back(new Logged(n, &log));
    }
    ~Net() {
        for (auto& x : t)
            for (auto& y : t)
                x->RemoveImplications(y.get());
    }
    Logged& operator[](int i) { return *t[size_t(i)]; }
    std::string States() {
        std::string s;
        for (auto& x : t)
            s += x->GetState() ? '1' : '0';
        return s;
    }
    std::string Log() {
        std::string s;
        for (auto& l : log)
            s += (s.empty() ? "" : " ") + l;
        return s;
    }
};

struct EdgeCase {
    std::string name;
    std::function<void(Net&)> build; // links, before the action
    std::function<void(Net&)> act;
    std::string states; // A..D afterwards
    std::string log;    // notices in order
};

class TransitionEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TransitionEdge, StatesAndNotices) {
    Net n;
    GetParam().build(n);
    GetParam().act(n);
    EXPECT_EQ(n.States(), GetParam().states);
    EXPECT_EQ(n.Log(), GetParam().log);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(n[i].GetBusyDepth(), 0);
}

const auto kNone = [](Net&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, TransitionEdge,
    ::testing::Values(
        EdgeCase{"ImpliedFirst", [](Net& n) { n[0].AddImplication(true, &n[1], true); },
                 [](Net& n) {
                     n[0].SetState(true, nullptr);
                     n[0].SetState(true, nullptr); // again: nothing
                 },
                 "1100", "B-0 B+1 A-0 A+1"},
        EdgeCase{"CycleRunsEachNoticeOnce",
                 [](Net& n) {
                     n[0].AddImplication(true, &n[1], true);
                     n[1].AddImplication(true, &n[0], true); // agrees with A's rule: both stand
                 },
                 [](Net& n) { n[0].SetState(true, nullptr); }, "1100", "B-0 B+1 A-0 A+1"},
        EdgeCase{"ActionListQueuesDeepestFirstAndPerformsTwice",
                 [](Net& n) {
                     n[0].AddImplication(true, &n[1], true);
                     n[1].AddImplication(true, &n[2], true);
                 },
                 [](Net& n) {
                     Transition::ActionList l;
                     n[0].SetState(true, &l);
                     ASSERT_EQ(n.States(), "0000");
                     ASSERT_EQ(l.Count(), 3);
                     std::string order;
                     for (int i = 0; i < 3; i++)
                         order +=
                             static_cast<Transition::SetStateAction*>(l[i])->GetTarget()->GetName().c_str();
                     EXPECT_EQ(order, "CBA");
                     l.Perform();
                     l.Perform(); // all stand in their states: nothing
                     l.Flush();
                     EXPECT_EQ(l.Count(), 0);
                 },
                 "1110", "C-0 C+1 B-0 B+1 A-0 A+1"},
        EdgeCase{"ChildOnSwitchesParentOn", [](Net& n) { n[0].AddChild(&n[1]); },
                 [](Net& n) { n[1].SetState(true, nullptr); }, "1100", "A-0 A+1 B-0 B+1"},
        EdgeCase{"ParentOffSwitchesChildOff",
                 [](Net& n) {
                     n[0].AddChild(&n[1]);
                     n[1].SetState(true, nullptr);
                     n.log.clear();
                 },
                 [](Net& n) { n[0].SetState(false, nullptr); }, "0000", "B-1 B+0 A-1 A+0"},
        EdgeCase{"XOrSwitchesThePartnerOff",
                 [](Net& n) {
                     n[0].AddXOr(&n[1]);
                     n[0].SetState(true, nullptr);
                     n.log.clear();
                 },
                 [](Net& n) { n[1].SetState(true, nullptr); }, "0100", "A-1 A+0 B-0 B+1"},
        EdgeCase{"InternalSetStateFiresNoImplication", [](Net& n) { n[0].AddImplication(true, &n[1], true); },
                 [](Net& n) { n[0].InternalSetState(true, nullptr); }, "1000", "A-0 A+1"},
        EdgeCase{"ThrowingNoticeLeavesNoBusyDepth",
                 [](Net& n) {
                     n[0].AddImplication(true, &n[1], true);
                     n[1].AddImplication(true, &n[2], true);
                     n[1].throwOnArrive = true;
                 },
                 [](Net& n) { EXPECT_THROW(n[0].SetState(true, nullptr), ErrorX); }, "0110",
                 "C-0 C+1 B-0 B+1"}),
    [](const ::testing::TestParamInfo<EdgeCase>& i) { return i.param.name; });

// ---- Relations and queries ----

TEST(TransitionRelations, RefusedImplicationsAndQueries) {
    Net n;
    Logged &a = n[0], &b = n[1], &c = n[2];
    a.AddChild(&b);
    a.AddChild(&b); // nothing the second time
    EXPECT_EQ(a.GetImplications(false).Count(), 1);
    EXPECT_EQ(b.GetImplications(true).Count(), 1);
    EXPECT_TRUE(a.IsParentOf(&b));
    EXPECT_FALSE(b.IsParentOf(&a));
    EXPECT_EQ(b.GetParent(), &a);
    EXPECT_EQ(a.GetParent(), nullptr);
    RefTAry<Transition> kids;
    a.GetChildren(kids);
    ASSERT_EQ(kids.Count(), 1);
    EXPECT_EQ(kids[0], &b);

    a.AddXOr(&c);
    EXPECT_TRUE(a.IsXOrWith(&c));
    EXPECT_TRUE(c.IsXOrWith(&a));
    EXPECT_FALSE(a.IsXOrWith(&b));

    // (A, off) in C's list 1: A going on cannot also send C on.
    a.AddImplication(true, &c, true);
    EXPECT_TRUE(a.HasImplication(true, &c, false));
    c.AddImplication(true, &a, true); // contradicts A's list 1 entry (C, off)
    EXPECT_FALSE(c.HasImplication(true, &a, true));
    a.AddImplication(true, &a, true); // on itself
    EXPECT_FALSE(a.HasImplication(true, &a, true));

    a.RemoveImplication(true, &c, false);
    EXPECT_FALSE(a.IsXOrWith(&c));
    a.RemoveImplication(true, &c, false); // not there: nothing
    a.RemoveImplications(&b);
    EXPECT_FALSE(a.IsParentOf(&b));
    EXPECT_EQ(b.GetParent(), nullptr); // B's (A, on) stays but A no longer names B
}

TEST(TransitionRelations, RemoveInconsistenciesDropsOwnEntriesOnly) {
    Net n;
    Logged &a = n[0], &b = n[1];
    b.AddImplication(true, &a, false);
    // Forced contradiction through the stream: A's list 1 gets (B, on).
    PtrIDGenerator<Transition> ids;
    ids.Add(&a);
    ids.Add(&b);
    BitStream s;
    s.Put32(0);
    s.Put32(1);
    s.Put32(1);
    s.PutBit(true);
    s.Reset();
    a.ReadImplications(s, ids); // appends, then drops the inconsistent entry
    EXPECT_FALSE(a.HasImplication(true, &b, true));
    EXPECT_TRUE(b.HasImplication(true, &a, false));
}

TEST(TransitionCopy, CopiesNameStateAndEntriesThenRetargets) {
    Net n;
    n[0].AddXOr(&n[1]);
    n[0].SetState(true, nullptr);
    Transition copy(n[0]);
    EXPECT_EQ(copy.GetName().view(), strptr("A"));
    EXPECT_TRUE(copy.GetState());
    EXPECT_TRUE(copy.HasImplication(true, &n[1], false));
    PtrMap<Transition, Transition*> map;
    map.Add(&n[1], &n[2]);
    copy.CopyImplications(map);
    EXPECT_TRUE(copy.HasImplication(true, &n[2], false));
    EXPECT_FALSE(copy.HasImplication(true, &n[1], false));
    copy.RemoveImplications(&n[2]);
}

// ---- Streams ----

std::vector<uint8_t> Bytes(const BitStream& s) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetByteCount());
}

TEST(TransitionStream, EmptyListsAreTwoZeroWords) {
    refptr<Transition> a = Transition::Create(cstring("a"));
    PtrIDGenerator<Transition> ids;
    BitStream s;
    a->WriteImplications(s, ids);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TransitionStream, FrozenBitsRoundTripAndUnnumberedTargetsAreDropped) {
    Net n;
    Logged &a = n[0], &b = n[1], &c = n[2], &d = n[3];
    a.AddImplication(false, &b, true);
    a.AddImplication(true, &c, false);
    a.AddImplication(true, &d, true); // D is not numbered: id -1
    PtrIDGenerator<Transition> ids;
    for (Transition* t : {(Transition*)&a, (Transition*)&b, (Transition*)&c})
        ids.Add(t);
    BitStream s;
    a.WriteImplications(s, ids);
    // list 0: count 1, (id 1, bit 1); list 1: count 2, (id 2, bit 0), (id -1, bit 1): 32+33+32+66 bits.
    BitStream expect;
    for (auto [w, bit] : std::vector<std::pair<int, int>>{{1, -1}, {1, 1}, {2, -1}, {2, 0}, {-1, 1}}) {
        expect.Put32(uint32_t(w));
        if (bit >= 0) expect.PutBit(bit == 1);
    }
    EXPECT_EQ(Bytes(s), Bytes(expect));
    EXPECT_EQ(s.GetBitCount(), size_t(32 + 33 + 32 + 33 + 33));

    refptr<Transition> x = Transition::Create(cstring("x"));
    PtrIDGenerator<Transition> ids2;
    for (Transition* t : {x.get(), (Transition*)&b, (Transition*)&c})
        ids2.Add(t);
    s.Reset();
    x->ReadImplications(s, ids2);
    EXPECT_EQ(s.GetBitPos(), s.GetBitCount()); // the -1 entry was consumed
    ASSERT_EQ(x->GetImplications(false).Count(), 1);
    EXPECT_TRUE(x->HasImplication(false, &b, true));
    ASSERT_EQ(x->GetImplications(true).Count(), 1);
    EXPECT_TRUE(x->HasImplication(true, &c, false));
    x->RemoveImplications(&b);
    x->RemoveImplications(&c);

    // Every truncated prefix raises ErrorX.
    for (size_t bits = 0; bits + 7 < s.GetBitCount(); bits += 8) {
        BitStream cut(s.GetData(), bits / 8);
        refptr<Transition> y = Transition::Create(cstring("y"));
        EXPECT_THROW(y->ReadImplications(cut, ids2), ErrorX) << bits;
        y->RemoveImplications(&b);
        y->RemoveImplications(&c);
    }
}

} // namespace
