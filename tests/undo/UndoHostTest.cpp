// The undo host driven with instrumented records: after each step the list (records in order, their
// command ids, the position), the records' counts and the events sent are checked together.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/EventDispatcher.h"
#include "tests/support/CaseNames.h"
#include "tests/undo/UndoFakes.h"
#include "undo/IUndoHost.h"
#include "undo/ManyUndoes.h"
#include "undo/UndoHostEvent.h"

namespace zel::test {
namespace {

using Names = std::vector<std::string>;

// The observable state of the host after one step.
struct HostState {
    // Counts the steps in effect: those below this index are done, those from it on are undone and
    // wait for redo. After two additions and one undo it is 1.
    int pos;
    Names steps;                          // the step records' names, oldest first
    std::vector<int> cmdIds;              // empty: not checked
    int events;                           // undo-host events sent since the previous check
    // The default lets a row stop after the event count. Only records named here are checked, so
    // leaving one out says nothing about its count.
    std::map<std::string, int> refs = {}; // reference counts of named records
};

// Gives each test its own host and a listener that counts the host's events. Records made by Rec
// report to the fixture's log and counters, and Expect compares list, counts and events in one go.
class UndoHostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GetEventDispatcher().Reset();
        // Attached before the host exists, so an event sent while the host is being created would
        // not go unnoticed. The listener captures the fixture and must be gone before the fixture
        // is.
        listener = GetEventDispatcher().AttachListener([this](const void* source, VirtEvent& ev) {
            auto* e = static_cast<UndoHostEvent*>(ev.CastTo(IID_UndoHostEvent));
            // The cast gives null for other kinds of event, and those do not count.
            if (!e) return;
            EXPECT_EQ(e->host, host.get());
            EXPECT_EQ(source, host->GetEventSource());
            // An id that is not the event's own has to give null; otherwise the cast above would
            // prove nothing about the kind of event.
            EXPECT_EQ(ev.CastTo(kOtherIID), nullptr);
            ++events;
        });
        host = refptr<IUndoHost>(CreateUndoHost());
    }
    void TearDown() override {
        // The host goes first, while the log and counters that its dying records write to still
        // exist. The reset then drops the listener, which points to this fixture.
        host = refptr<IUndoHost>();
        GetEventDispatcher().Reset();
    }

    // A new record with count 0, named for the checks; its counters live in the fixture.
    FakeRecord* Rec(const std::string& name, double bytes = 0) {
        RecordCounters& c = counters.emplace_back();
        auto* r = new FakeRecord(name, &log, &c, bytes);
        byName[name] = &c;
        // Overwrites whatever an earlier, destroyed record left under the same address, so a
        // reused address shows the new name.
        names[r] = name;
        return r;
    }
    // at throws for a name no record was made under, where operator[] would insert a null pointer
    // and dereference it.
    RecordCounters& C(const std::string& name) { return *byName.at(name); }
    // The default id -1 is also what GetCmdId answers for an index outside the list.
    void Add(const std::string& name, int cmdId = -1, double bytes = 0) {
        host->AddUndo(Rec(name, bytes), cmdId);
    }
    // Records the host makes itself, such as a group marker or a merged step, give "?" until a
    // test enters them in names by hand.
    std::string NameOf(IUndoInfo* r) {
        auto it = names.find(r);
        return it == names.end() ? "?" : it->second;
    }

    // Zeroes the event count and the dispatcher's recording after checking them, so a call covers
    // only what happened since the one before. Adding a call in the middle of a test changes the
    // event count the next one must expect.
    void Expect(const HostState& want, const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(host->GetPos(), want.pos);
        Names got;
        std::vector<int> ids;
        for (int i = 0; i < host->GetNumUndos(); ++i) {
            got.push_back(NameOf(host->GetUndo(i)));
            ids.push_back(host->GetCmdId(i));
        }
        EXPECT_EQ(got, want.steps);
        if (!want.cmdIds.empty()) {
            EXPECT_EQ(ids, want.cmdIds);
        }
        EXPECT_EQ(events, want.events);
        events = 0;
        // Every event went out from the host's source.
        for (const RecordedEvent& r : GetEventDispatcher().GetRecorded()) {
            EXPECT_TRUE(r.fromSource);
            EXPECT_EQ(r.iid, IID_UndoHostEvent);
            EXPECT_EQ(r.source, host->GetEventSource());
        }
        GetEventDispatcher().ClearRecorded();
        for (const auto& [name, n] : want.refs)
            EXPECT_EQ(C(name).refs, n) << name;
    }
    // Empties the log as it reads it. Tests also call it and ignore the result, to keep earlier
    // operations out of the next comparison.
    Names TakeLog() {
        Names ops = log.ops;
        log.ops.clear();
        return ops;
    }

    static constexpr GUID kOtherIID = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

    OpLog log;
    // A deque, because records and byName keep pointers to its elements and emplace_back on a
    // deque leaves those valid. A vector would move its elements as it grows.
    std::deque<RecordCounters> counters;
    std::map<std::string, RecordCounters*> byName;
    std::map<IUndoInfo*, std::string> names;
    refptr<IUndoHost> host;
    int events = 0;
    int listener = 0;
};

TEST_F(UndoHostFixture, UndoAndRedoMoveThePosition) {
    // With no steps both calls answer false, and the Expect below shows that a refused call sends
    // no event either.
    EXPECT_FALSE(host->Undo());
    EXPECT_FALSE(host->Redo());
    Expect({0, {}, {}, 0}, "new host");

    Add("a", 5);
    Add("b", 6);
    Expect({2, {"a", "b"}, {5, 6}, 2, {{"a", 1}, {"b", 1}}}, "two steps");
    EXPECT_FALSE(host->Redo());
    Expect({2, {"a", "b"}, {}, 0}, "redo at the end does nothing");

    EXPECT_TRUE(host->Undo());
    Expect({1, {"a", "b"}, {}, 1, {{"a", 1}, {"b", 1}}}, "undo");
    EXPECT_TRUE(host->Undo());
    // At position 0 nothing is left to undo. This call is refused, which is why the next check
    // counts one event for two calls.
    EXPECT_FALSE(host->Undo());
    Expect({0, {"a", "b"}, {}, 1}, "undo to the start");
    EXPECT_EQ(TakeLog(), (Names{"b.Undo", "a.Undo"}));

    EXPECT_TRUE(host->Redo());
    Expect({1, {"a", "b"}, {}, 1, {{"a", 1}, {"b", 1}}}, "redo");
    EXPECT_EQ(TakeLog(), Names{"a.Redo"});
    EXPECT_EQ(C("a").addRefs, C("a").releases + 1); // held references were given back

    // Indexes 0 and 1 are valid here although only one step is in effect, since undone steps stay
    // readable. One past the end and -1 answer null or -1.
    EXPECT_EQ(host->GetUndo(2), nullptr);
    EXPECT_EQ(host->GetUndo(-1), nullptr);
    EXPECT_EQ(host->GetCmdId(2), -1);
}

TEST_F(UndoHostFixture, NewStepDropsTheRedoTailAndKeepsItsPendingRecords) {
    Add("s0");
    // A pending record waits for the next step to be filed. Adding s1 attaches p to it and runs
    // p.Redo at once, while s1 itself is not run.
    host->AddPending(Rec("p"));
    Expect({1, {"s0"}, {}, 1, {{"p", 1}}}, "one step; the pending record sends nothing");
    Add("s1");
    EXPECT_EQ(TakeLog(), Names{"p.Redo"});
    Add("s2");
    host->Undo();
    host->Undo();
    // Undo runs the step first and its attached record after it; redo goes the other way round, as
    // the end of this test shows.
    EXPECT_EQ(TakeLog(), (Names{"s2.Undo", "s1.Undo", "p.Undo"}));
    Expect({1, {"s0", "s1", "s2"}, {}, 4}, "two undone");

    // Filed at position 1, so s1 and s2 behind it are destroyed. p outlives its step: undone
    // together with s1, it now goes over to s3 and is redone.
    Add("s3", 7);
    Expect({2, {"s0", "s3"}, {-1, 7}, 1, {{"p", 1}}}, "tail dropped");
    EXPECT_TRUE(C("s1").destroyed);
    EXPECT_TRUE(C("s2").destroyed);
    EXPECT_EQ(TakeLog(), (Names{"s1.Destroy", "s2.Destroy", "p.Redo"}));

    host->Undo();
    EXPECT_EQ(TakeLog(), (Names{"s3.Undo", "p.Undo"}));
    host->Redo();
    EXPECT_EQ(TakeLog(), (Names{"p.Redo", "s3.Redo"}));
}

TEST_F(UndoHostFixture, NullDisabledAndNestedDisableAdditionsAreIgnored) {
    host->AddUndo(nullptr, 1);
    Expect({0, {}, {}, 0}, "null record");

    // Held by the test, so a count of 1 below shows that the host took no reference in any of the
    // refused calls.
    refptr<IUndoInfo> r(Rec("r"));
    host->Disable();
    host->Disable();
    host->AddUndo(r.get(), 1);
    host->AddPending(r.get());
    // Disabling is counted: two disables and one enable leave one in force, so additions, Clear
    // and BeginGroup are still refused and Clear sends no event.
    host->Enable();
    host->AddUndo(r.get(), 1);
    host->Clear();
    EXPECT_EQ(host->BeginGroup(), nullptr);
    Expect({0, {}, {}, 0, {{"r", 1}}}, "disabled twice, enabled once");

    host->Enable();
    host->Enable(); // one too many: ignored, the host keeps working
    host->AddUndo(r.get(), 2);
    Expect({1, {"r"}, {2}, 1, {{"r", 2}}}, "enabled again");
    // One Disable has to be enough here. Had the surplus Enable taken the count to -1, this would
    // only bring it back to 0 and the undo would run.
    host->Disable();
    EXPECT_FALSE(host->Undo());
    host->Purge(0);
    host->Enable();
    Expect({1, {"r"}, {2}, 0}, "undo and purge refused while disabled");
}

// Tokens: what remains when a token ends, by keep and by the host being disabled.
struct TokenCase {
    const char* name;
    // The token's steps leave the list either way; false also undoes those in effect before they
    // go.
    bool keep;
    // With the host disabled the token's end changes nothing: its steps stay and no event is sent.
    bool disabledAtEnd;
    HostState after; // after the token's release
    Names ops;       // records run and destroyed by the release
};
// GoogleTest picks this overload up for the row type and prints the name in its messages instead
// of the row's bytes.
void PrintTo(const TokenCase& row, std::ostream* os) {
    *os << row.name;
}

class TokenEnd : public UndoHostFixture, public ::testing::WithParamInterface<TokenCase> {};

// Steps a and c are filed directly, b and d under the token. The undo leaves d undone, so the
// release meets one token step in effect and one that is not.
TEST_P(TokenEnd, RemovesItsStepsOnly) {
    const TokenCase& tc = GetParam();
    UndoHostToken* token = host->NewToken();
    // Counted by hand instead of by a refptr, so that the answer of the last Release can be
    // checked to be 0.
    token->AddRef();
    Add("a", 1);
    token->AddUndo(Rec("b"), 2);
    Add("c", 3);
    token->AddUndo(Rec("d"), 4);
    host->Undo();
    Expect({3, {"a", "b", "c", "d"}, {1, 2, 3, 4}, 5}, "filed");
    // Throws away d.Undo, so the log later holds only what the release does.
    TakeLog();

    token->SetKeep(tc.keep);
    if (tc.disabledAtEnd) host->Disable();
    EXPECT_EQ(token->Release(), 0);
    if (tc.disabledAtEnd) host->Enable();
    Expect(tc.after, "token released");
    EXPECT_EQ(TakeLog(), tc.ops);
}

// In the Drop row b is in effect, so it is undone and destroyed, while d was undone already and is
// only destroyed. The position falls from 3 to 2 because b lay below it; taking d from behind it
// does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenEnd,
    ::testing::Values(
        TokenCase{"Keep", true, false, {2, {"a", "c"}, {1, 3}, 1}, {"b.Destroy", "d.Destroy"}},
        TokenCase{"Drop", false, false, {2, {"a", "c"}, {1, 3}, 1}, {"b.Undo", "b.Destroy", "d.Destroy"}},
        TokenCase{"WhileDisabled", true, true, {3, {"a", "b", "c", "d"}, {1, 2, 3, 4}, 0}, {}},
        TokenCase{"DropWhileDisabled", false, true, {3, {"a", "b", "c", "d"}, {1, 2, 3, 4}, 0}, {}}),
    zel::test::CaseName());

TEST_F(UndoHostFixture, DroppedTokenStepsAreUndoneLatestFirstWithTheirAttachedRecords) {
    refptr<UndoHostToken> token = host->NewToken();
    token->AddUndo(Rec("x"), 1);
    host->AddPending(Rec("p"));
    token->AddUndo(Rec("y"), 1);
    TakeLog();
    token->SetKeep(false);
    token = nullptr; // ends the token
    // Three events: two additions and a single one for the removal of both steps.
    Expect({0, {}, {}, 3}, "both steps gone");
    // The undoing is finished before the first record is destroyed: y, then p attached to it, then
    // x.
    EXPECT_EQ(TakeLog(), (Names{"y.Undo", "p.Undo", "x.Undo", "x.Destroy", "y.Destroy", "p.Destroy"}));
}

TEST_F(UndoHostFixture, TokensHaveDistinctIds) {
    refptr<UndoHostToken> t1 = host->NewToken();
    refptr<UndoHostToken> t2 = host->NewToken();
    t1->AddUndo(Rec("x"), 1);
    t2->AddUndo(Rec("y"), 2);
    Add("z", 3);
    t1 = nullptr; // ends the token
    Expect({2, {"y", "z"}, {2, 3}, 4}, "first token ended");
    refptr<UndoHostToken> t3 = host->NewToken(); // a new id: the ended token's id is not given again
    t3 = nullptr;                                // ends the token
    // y staying in the list shows that t3 did not get the id of t2, which is still in use.
    Expect({2, {"y", "z"}, {2, 3}, 1}, "a token without steps still announces its end");
    t2 = nullptr; // ends the token
    Expect({1, {"z"}, {3}, 1}, "second token ended");
}

TEST_F(UndoHostFixture, TokenOutlivingItsHostIsDetached) {
    UndoHostToken* token = host->NewToken();
    token->AddRef();
    token->AddUndo(Rec("a"), 1);
    // The token does not keep its steps alive: the record is destroyed with the host although the
    // token remains.
    host = refptr<IUndoHost>();
    EXPECT_TRUE(C("a").destroyed);
    refptr<IUndoInfo> late(Rec("late"));
    token->AddUndo(late.get(), 2); // files nothing
    // Only the test's own reference is left, so the detached token did not hold on to the record.
    EXPECT_EQ(C("late").refs, 1);
    EXPECT_EQ(token->Release(), 0); // ends without touching the gone host
}

TEST_F(UndoHostFixture, GroupJoinsItsUntokenedStepsIntoOne) {
    IUndoInfo* marker = host->BeginGroup();
    ASSERT_NE(marker, nullptr);
    // The host made this record, so it is named by hand. Its step has command id 0 and is
    // announced like an added one.
    names[marker] = "marker";
    Expect({1, {"marker"}, {0}, 1}, "group begun");

    refptr<UndoHostToken> token = host->NewToken();
    Add("x", 5);
    token->AddUndo(Rec("t"), 6);
    Add("y", 7);
    Expect({4, {"marker", "x", "t", "y"}, {0, 5, 6, 7}, 3}, "filed");

    // Takes marker, x and y out and files one step for x and y at the end, so t, which belongs to
    // a token, now comes before it. The position falls from 4 to 2 with one event.
    host->MergeFrom(marker, 9);
    ASSERT_EQ(host->GetNumUndos(), 2);
    names[host->GetUndo(1)] = "many";
    Expect({2, {"t", "many"}, {6, 9}, 1, {{"x", 1}, {"y", 1}}}, "merged");

    host->Undo();
    EXPECT_EQ(TakeLog(), (Names{"y.Undo", "x.Undo"}));
    host->Redo();
    EXPECT_EQ(TakeLog(), (Names{"x.Redo", "y.Redo"}));
    Expect({2, {"t", "many"}, {6, 9}, 2}, "merged step undone and redone");
    token = nullptr; // ends the token
}

TEST_F(UndoHostFixture, MergeKeepsTheRecordsAttachedToJoinedSteps) {
    IUndoInfo* marker = host->BeginGroup();
    // Gets attached to x, the first step filed after it, and not to the marker that is already in
    // the list.
    host->AddPending(Rec("p"));
    Add("x");
    Add("y");
    TakeLog();
    host->MergeFrom(marker, 3);
    EXPECT_EQ(host->GetNumUndos(), 1);
    host->Undo();
    // p keeps its place next to x inside the merged step: undone after it and redone before it.
    EXPECT_EQ(TakeLog(), (Names{"y.Undo", "x.Undo", "p.Undo"}));
    host->Redo();
    EXPECT_EQ(TakeLog(), (Names{"p.Redo", "x.Redo", "y.Redo"}));
    EXPECT_EQ(C("p").refs, 1);
}

TEST_F(UndoHostFixture, MergeNeedsEveryStepInEffectAndAKnownMarker) {
    IUndoInfo* marker = host->BeginGroup();
    names[marker] = "marker";
    Add("x");
    // Leaves x undone, and a merge is refused while a step is not in effect. The three events are
    // the marker, the addition and this undo.
    host->Undo();
    host->MergeFrom(marker, 1);
    Expect({1, {"marker", "x"}, {}, 3}, "merge after undo does nothing");
    // Puts x back in effect, so that the two refusals below come from the marker alone. The one
    // event expected is this redo.
    host->Redo();
    refptr<IUndoInfo> stranger(Rec("stranger"));
    host->MergeFrom(stranger.get(), 1);
    host->MergeFrom(nullptr, 1);
    Expect({2, {"marker", "x"}, {}, 1}, "unknown marker does nothing");
}

// Purging at the boundary: which old steps go for which limit.
struct PurgeCase {
    const char* name;
    int steps;     // steps s0.. added
    int undone;    // of which the last are then undone
    int tokenStep; // index filed under a token, or -1
    // Adds to the total held against the limit. With 0 the total never grows, so all eligible
    // steps go.
    double bytes;  // each record's bytes in use
    // Removal goes on from the oldest step until the bytes freed exceed this. With 10 bytes each,
    // 15 stops after two steps and 20 after three, since 20 is not above 20.
    int limit;     // Purge argument
    Names removed;
};
void PrintTo(const PurgeCase& row, std::ostream* os) {
    *os << row.name;
}

class PurgeBoundary : public UndoHostFixture, public ::testing::WithParamInterface<PurgeCase> {};

// The last five steps in effect are spared, and so are the undone ones. With ten steps and three
// undone, seven are in effect, so only s0 and s1 can go.
TEST_P(PurgeBoundary, SparesRecentAndUndoneSteps) {
    const PurgeCase& pc = GetParam();
    refptr<UndoHostToken> token = host->NewToken();
    Names all;
    for (int i = 0; i < pc.steps; ++i) {
        std::string n = "s" + std::to_string(i);
        all.push_back(n);
        if (i == pc.tokenStep)
            token->AddUndo(Rec(n, pc.bytes), i);
        else
            Add(n, i, pc.bytes);
    }
    for (int i = 0; i < pc.undone; ++i)
        host->Undo();
    // Leaves only the purge to count. It announces once even when it removes nothing, as in
    // FiveInEffect.
    events = 0;

    host->Purge(pc.limit);
    Names left;
    for (const auto& n : all) {
        bool gone = std::find(pc.removed.begin(), pc.removed.end(), n) != pc.removed.end();
        EXPECT_EQ(C(n).destroyed, gone) << n;
        if (!gone) left.push_back(n);
    }
    // Removed steps lay below the position, so it drops by their number: 10 - 3 - 2 = 5 for
    // UndoneStepsSpared. The cast is needed because size_t to int inside braces is a narrowing
    // error.
    Expect({pc.steps - pc.undone - int(pc.removed.size()), left, {}, 1}, "purged");
    token->SetKeep(true);
    host->Disable(); // keep the token's step while the token goes
    token = nullptr; // ends the token
    host->Enable();
}

// In TokenStepSkipped s0 belongs to the token, so the purge passes over it to s1, whose 10 bytes
// already exceed the limit of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurgeBoundary,
    ::testing::Values(PurgeCase{"FiveInEffect", 5, 0, -1, 10, 0, {}},
                      PurgeCase{"SixInEffect", 6, 0, -1, 10, 0, {"s0"}},
                      PurgeCase{"TenInEffectLimitZero", 10, 0, -1, 10, 0, {"s0"}},
                      PurgeCase{"StopsOnceOverTheLimit", 10, 0, -1, 10, 15, {"s0", "s1"}},
                      PurgeCase{"ExactLimitIsNotEnough", 10, 0, -1, 10, 20, {"s0", "s1", "s2"}},
                      PurgeCase{
                          "LargeLimitTakesAllEligible", 10, 0, -1, 10, 1000, {"s0", "s1", "s2", "s3", "s4"}},
                      PurgeCase{"TokenStepSkipped", 10, 0, 0, 10, 0, {"s1"}},
                      PurgeCase{"UndoneStepsSpared", 10, 3, -1, 10, 1000, {"s0", "s1"}},
                      PurgeCase{"RecordsWithoutUsage", 10, 0, -1, 0, 0, {"s0", "s1", "s2", "s3", "s4"}}),
    zel::test::CaseName());

TEST_F(UndoHostFixture, ClearAtTheStartKeepsTheFirstStepsPendingRecords) {
    host->Clear();
    Expect({0, {}, {}, 1}, "clearing an empty list still announces");

    host->AddPending(Rec("p"));
    Add("a");
    Add("b");
    host->Undo();
    host->Undo();
    TakeLog();
    // At position 0 p has been undone along with a. Clearing destroys both steps but makes p
    // pending again, so the next step filed takes it and redoes it.
    host->Clear();
    Expect({0, {}, {}, 5, {{"p", 1}}}, "cleared at position 0");
    EXPECT_TRUE(C("a").destroyed);
    Add("c");
    EXPECT_EQ(TakeLog(), (Names{"a.Destroy", "b.Destroy", "p.Redo"}));
}

TEST_F(UndoHostFixture, ClearInsideTheListDropsPendingRecords) {
    Add("a");
    host->AddPending(Rec("p"));
    // Here a is in effect and p waits for a step after it, so clearing destroys both instead of
    // keeping p.
    host->Clear();
    Expect({0, {}, {}, 2}, "cleared at position 1");
    EXPECT_TRUE(C("p").destroyed);
    EXPECT_TRUE(C("a").destroyed);
}

TEST_F(UndoHostFixture, RemoveByIIDDropsMatchingPendingAndAttachedRecordsOnly) {
    GUID iid = {0xABCDEF01, 0x2, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
    FakeRecord* p1 = Rec("p1");
    p1->AnswerIID(iid);
    host->AddPending(p1);
    host->AddPending(Rec("p2"));
    // m answers the same id but is the step itself and not an attached record, so the removal has
    // to leave it in place.
    FakeRecord* m = Rec("m");
    m->AnswerIID(iid);
    host->AddUndo(m, 1);
    FakeRecord* p3 = Rec("p3");
    p3->AnswerIID(iid);
    // Added after m was filed, so it is still pending when the removal runs, while p1 and p2 are
    // already attached to m.
    host->AddPending(p3);
    TakeLog();
    events = 0;

    host->RemoveByIID(iid);
    Expect({1, {"m"}, {1}, 0, {{"m", 1}, {"p2", 1}}}, "removed by id");
    EXPECT_TRUE(C("p1").destroyed);
    EXPECT_TRUE(C("p3").destroyed);
    host->Undo();
    EXPECT_EQ(TakeLog(), (Names{"p1.Destroy", "p3.Destroy", "m.Undo", "p2.Undo"}));
}

TEST_F(UndoHostFixture, MemoryCountsTheStepsAndTheirRecords) {
    // The step size is the host's own; it shows as the per-step part of the totals.
    double perStep = 0;
    for (int n = 1; n <= 3; ++n) {
        Add("s" + std::to_string(n), n, 100);
        double used = 0, allocated = 0, blocks = 0;
        host->AddMemUsage(used, allocated, blocks);
        // Each record accounts for 100 bytes used and 200 allocated; what remains is the list's
        // own share.
        double stepsUsed = used - 100 * n;
        double stepsAllocated = allocated - 200 * n;
        if (n == 1) perStep = stepsUsed;
        EXPECT_GT(perStep, 0);
        EXPECT_DOUBLE_EQ(stepsUsed, perStep * n);
        int capacity = n == 3 ? 4 : n; // growth: 1, 2, then twice 2
        EXPECT_DOUBLE_EQ(stepsAllocated, perStep * capacity);
        // One block for the list and one for each record. At n = 3 that makes 4 blocks, 300 bytes
        // plus 3 steps used, and 600 bytes plus 4 steps allocated.
        EXPECT_DOUBLE_EQ(blocks, 1 + n);
    }
    host->AddPending(Rec("p", 1000)); // pending records are not counted
    double used = 0, allocated = 0, blocks = 0;
    host->AddMemUsage(used, allocated, blocks);
    EXPECT_DOUBLE_EQ(used, 300 + 3 * perStep);
}

TEST_F(UndoHostFixture, DestroyingTheHostReleasesEverythingAndRemovesItsSource) {
    Add("a");
    host->AddPending(Rec("p"));
    // Kept only as a value to compare after the host is gone; it must turn up among the removed
    // sources exactly once.
    const void* source = host->GetEventSource();
    host = refptr<IUndoHost>();
    EXPECT_TRUE(C("a").destroyed);
    EXPECT_TRUE(C("p").destroyed);
    auto removed = GetEventDispatcher().GetRemovedSources();
    EXPECT_EQ(std::count(removed.begin(), removed.end(), source), 1);
}

// Re-entry: a record that calls back into the host from its Undo or Redo.
struct ReentryCase {
    const char* name;
    bool fromRedo;                        // call from Redo (after an undo), else from Undo
    std::function<bool(IUndoHost*)> call; // answers whether the host did something
    HostState after;
};
void PrintTo(const ReentryCase& row, std::ostream* os) {
    *os << row.name;
}

class Reentry : public UndoHostFixture, public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(Reentry, LeavesTheListConsistent) {
    const ReentryCase& rc = GetParam();
    Add("a", 1);
    FakeRecord* b = Rec("b");
    host->AddUndo(b, 2);
    // Starts as true, so the test also fails when the hook never runs.
    bool nested = true;
    auto hook = [&] { nested = rc.call(host.get()); };
    if (rc.fromRedo) {
        host->Undo();
        b->onRedo = hook;
        EXPECT_TRUE(host->Redo());
    } else {
        b->onUndo = hook;
        EXPECT_TRUE(host->Undo());
    }
    EXPECT_FALSE(nested);
    Expect(rc.after, "after the outer call");
    // The outer call runs b alone. In UndoInUndo, a nested undo that got through would have
    // reached a.
    EXPECT_EQ(C("a").undos + C("a").redos, 0);
}

// Answers true if the host took a reference: refs would then be 2 instead of the 1 held here. The
// counters are declared before the record, so they outlive it.
bool NestedAdd(IUndoHost* h) {
    RecordCounters counts;
    refptr<IUndoInfo> c(new FakeRecord("c", nullptr, &counts));
    h->AddUndo(c.get(), 3);
    return counts.refs != 1;
}
bool NestedClear(IUndoHost* h) {
    h->Clear();
    return h->GetNumUndos() != 2;
}
bool NestedMerge(IUndoHost* h) {
    // Passes a record the list does hold, so the refusal is not due to an unknown marker.
    h->MergeFrom(h->GetUndo(0), 9);
    return h->GetNumUndos() != 2;
}

// Three events stand for two additions and the outer undo, four for two additions, an undo and the
// outer redo. The refused nested call adds none.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reentry,
    ::testing::Values(
        ReentryCase{"UndoInUndo", false, [](IUndoHost* h) { return h->Undo(); }, {1, {"a", "b"}, {1, 2}, 3}},
        ReentryCase{"RedoInUndo", false, [](IUndoHost* h) { return h->Redo(); }, {1, {"a", "b"}, {1, 2}, 3}},
        ReentryCase{"UndoInRedo", true, [](IUndoHost* h) { return h->Undo(); }, {2, {"a", "b"}, {1, 2}, 4}},
        ReentryCase{"AddInUndo", false, NestedAdd, {1, {"a", "b"}, {1, 2}, 3}},
        ReentryCase{"ClearInUndo", false, NestedClear, {1, {"a", "b"}, {1, 2}, 3}},
        ReentryCase{"GroupInRedo",
                    true,
                    [](IUndoHost* h) { return h->BeginGroup() != nullptr; },
                    {2, {"a", "b"}, {1, 2}, 4}},
        ReentryCase{"MergeInRedo", true, NestedMerge, {2, {"a", "b"}, {1, 2}, 4}}),
    zel::test::CaseName());

TEST_F(UndoHostFixture, TokenMayEndWhileItsStepIsUndone) {
    // The invocation record of a running tool: undoing it stops the tool, which releases its token.
    refptr<UndoHostToken> token = host->NewToken();
    Add("a", 1);
    FakeRecord* inv = Rec("inv");
    token->AddUndo(inv, 2);
    // The position has already moved to 1 when this runs, so inv counts as undone and the token's
    // end removes it without a second undo. That end and the outer undo each send an event, after
    // two for the additions.
    inv->onUndo = [&] { token = nullptr; }; // the tool ends its token
    EXPECT_TRUE(host->Undo());
    Expect({1, {"a"}, {1}, 4}, "the step went with its token");
    EXPECT_TRUE(C("inv").destroyed);
    EXPECT_EQ(TakeLog(), (Names{"inv.Undo", "inv.Destroy"}));
}

// Add2Undos and LastUndoQ.
TEST_F(UndoHostFixture, Add2UndosFilesOneStep) {
    Add2Undos(host.get(), nullptr, nullptr, 1);
    Expect({0, {}, {}, 0}, "two nulls");
    FakeRecord* a = Rec("a");
    // With one null the other record is filed as it is, without a wrapper, so the list shows a
    // itself.
    Add2Undos(host.get(), a, nullptr, 2);
    Expect({1, {"a"}, {2}, 1}, "one record alone");
    Add2Undos(host.get(), Rec("b"), Rec("c"), 3);
    ASSERT_EQ(host->GetNumUndos(), 2);
    // Two records are wrapped in a new one that holds both; undoing it runs c before b.
    names[host->GetUndo(1)] = "pair";
    Expect({2, {"a", "pair"}, {2, 3}, 1, {{"b", 1}, {"c", 1}}}, "a pair");
    host->Undo();
    EXPECT_EQ(TakeLog(), (Names{"c.Undo", "b.Undo"}));
}

TEST_F(UndoHostFixture, UnknownTokenIdAndNullHostAreHarmless) {
    host->AddUndo(Rec("a"), 1, 99); // no such token: the step stays until cleared
    refptr<UndoHostToken> token = host->NewToken();
    token = nullptr; // ends the token
    Expect({1, {"a"}, {1}, 2}, "a token's end leaves steps of other ids");
    RecordCounters counts;
    refptr<IUndoInfo> r(new FakeRecord("r", nullptr, &counts));
    // Without a host r is not taken, and the test's reference remains the only one.
    Add2Undos(nullptr, r.get(), nullptr, 1);
    EXPECT_EQ(counts.refs, 1);
}

TEST_F(UndoHostFixture, ThrowingRecordLeavesTheHostWorking) {
    Add("a");
    FakeRecord* b = Rec("b");
    host->AddUndo(b, 2);
    b->onUndo = [] { throw std::runtime_error("record failed"); };
    EXPECT_THROW(host->Undo(), std::runtime_error);
    // Calls made while a record runs are refused, so those below would fail if the exception had
    // left the host marked as running.
    b->onUndo = nullptr;
    Expect({1, {"a", "b"}, {}, 2}, "the position moved before the record ran; no event");
    // Works on a, since b already counts as undone: the position goes from 1 to 0 and back to 1.
    // Adding c there drops b, which makes three events.
    EXPECT_TRUE(host->Undo());
    EXPECT_TRUE(host->Redo());
    Add("c");
    Expect({2, {"a", "c"}, {}, 3}, "undo, redo and additions work again");
}

TEST_F(UndoHostFixture, LastUndoQNamesOnlyTheLastStepInEffect) {
    FakeRecord* a = Rec("a");
    host->AddUndo(a, 1);
    EXPECT_TRUE(LastUndoQ(host.get(), a));
    EXPECT_FALSE(LastUndoQ(host.get(), nullptr));
    EXPECT_FALSE(LastUndoQ(nullptr, a));
    // a is still in the list but no longer in effect, so the answer turns false.
    host->Undo();
    EXPECT_FALSE(LastUndoQ(host.get(), a));
    host->Redo();
    FakeRecord* b = Rec("b");
    host->AddUndo(b, 2);
    EXPECT_FALSE(LastUndoQ(host.get(), a));
    EXPECT_TRUE(LastUndoQ(host.get(), b));
}

} // namespace
} // namespace zel::test
