// Subsystems, the event dispatcher and function chains.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "platform/core/ErrorX.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/FuncChain.h"
#include "platform/core/Subsystem.h"
#include "platform/core/TestHooks.h"
#include "platform/core/Warnings.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

// Log of Initialize and Terminate calls in the order they happen, shared by all TestSubsystem
// objects. Tests compare it whole, so it is cleared in SetUp and between phases.
std::vector<std::string> g_calls;

// Logs its calls and returns a chosen result from Initialize, so a test can see both the order and
// the effect of a failure.
class TestSubsystem : public Subsystem {
public:
    TestSubsystem(const char* name, bool ok = true) : name_(name), ok_(ok) {}
    const char* GetName() override { return name_; }
    bool Initialize() override {
        g_calls.push_back(std::string("init ") + name_);
        return ok_;
    }
    void Terminate() override { g_calls.push_back(std::string("term ") + name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    bool ok_;
};

// Each test adds its own subsystems through global-style slots and takes them away again. Their names
// differ from the library's own subsystems, which are loaded into this program too.
class SubsystemTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // Each slot leaves the manager before its object is deleted, so the manager never holds the
    // address of a dead one. Deleting a slot that a test has nulled does nothing. The last call
    // ends the subsystems that are still registered.
    void TearDown() override {
        for (Subsystem*& s : slots_) {
            GetSubsystemManager().Remove(&s);
            delete s;
        }
        GetSubsystemManager().TerminateAll();
    }
    test::ScopedTestReset reset_;
    // Takes ownership: TearDown deletes the object. The manager receives the address of the slot,
    // not the object, and so sees when a test nulls the slot later.
    Subsystem** Add(Subsystem* s) {
        slots_.push_back(s);
        GetSubsystemManager().Add(&slots_.back());
        return &slots_.back();
    }
    std::list<Subsystem*> slots_; // a list: the slots' addresses must not move
};

// Test Undo is added first but needs Test Channels, so Channels moves ahead of it; Wavelet and
// Input then follow in the order they were added. The two dependencies from the library do not
// write to g_calls and so are absent from the expected lists.
TEST_F(SubsystemTest, InitialisesAfterDependenciesOnceAndTerminatesInReverse) {
    auto* undo = new TestSubsystem("Test Undo");
    undo->DependOnSubsystem("Test Channels");
    undo->DependOnSubsystem("App Init Instance");
    auto* input = new TestSubsystem("Test Input");
    input->DependOnSubsystem("Dll Manager Subsystem");
    Add(undo);
    Add(new TestSubsystem("Test Wavelet"));
    Add(new TestSubsystem("Test Channels"));
    Add(input);

    EXPECT_TRUE(GetSubsystemManager().InitializeAll());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init Test Channels", "init Test Undo", "init Test Wavelet",
                                                 "init Test Input"}));
    EXPECT_NE(GetSubsystemManager().Find("App Init Instance"), nullptr);
    EXPECT_TRUE(GetSubsystemManager().Find("Dll Manager Subsystem")->InitializedQ());
    g_calls.clear();
    EXPECT_TRUE(GetSubsystemManager().InitializeAll()); // once only
    EXPECT_TRUE(g_calls.empty());

    GetSubsystemManager().TerminateAll();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"term Test Input", "term Test Wavelet", "term Test Undo",
                                                 "term Test Channels"}));
}

TEST_F(SubsystemTest, UnknownDependencyOrCycleRaisesAndInitialisesNothing) {
    auto* lonely = new TestSubsystem("Lonely");
    lonely->DependOnSubsystem("Nobody");
    Subsystem** slot = Add(lonely);
    // Has no dependencies and could start at once. That it logs nothing shows the whole order is
    // checked before the first Initialize runs.
    Add(new TestSubsystem("Fine"));
    try {
        GetSubsystemManager().InitializeAll();
        FAIL() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(e.GetMessage(), "Subsystem \"Lonely\" depends on unknown subsystem \"Nobody\"");
    }
    EXPECT_TRUE(g_calls.empty());
    // Takes the unknown dependency out of the way, so that the next error can only come from the
    // cycle. The object stays in slots_ and is deleted in TearDown.
    GetSubsystemManager().Remove(slot);

    auto* a = new TestSubsystem("A");
    a->DependOnSubsystem("B");
    auto* b = new TestSubsystem("B");
    b->DependOnSubsystem("A");
    Add(a);
    Add(b);
    EXPECT_THROW(GetSubsystemManager().InitializeAll(), ErrorX);
    EXPECT_TRUE(g_calls.empty());
}

// One failure gives one warning. The dependant is neither started nor warned about separately, and
// the nulled slot adds no warning either.
TEST_F(SubsystemTest, FailedInitialiseIsWarnedAndItsDependantsSkipped) {
    Add(new TestSubsystem("Broken", false));
    auto* dependant = new TestSubsystem("Dependant");
    dependant->DependOnSubsystem("Broken");
    Add(dependant);
    Subsystem** gone = Add(new TestSubsystem("Deleted"));
    delete *gone;
    *gone = nullptr; // deleted and nulled before start-up: skipped
    EXPECT_FALSE(GetSubsystemManager().InitializeAll());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init Broken"}));
    ASSERT_EQ(GetWarnings().size(), 1u);
    EXPECT_EQ(GetWarnings()[0].text, "Subsystem \"Broken\" failed to initialize");
}

struct TestEvent : VirtEvent {
    explicit TestEvent(int v) : value(v) {}
    // The static local lives until the program ends, so the returned reference stays valid.
    static const GUID& IID() {
        static constexpr GUID id = MakeGuid("{4EDCB338-8D1E-4124-8D60-9F3304AAACFC}");
        return id;
    }
    // The result is a TestEvent pointer turned into void*, so the caller must cast it back to
    // exactly TestEvent*, as the listener below does.
    void* CastTo(const GUID& iid) override { return iid == IID() ? this : nullptr; }
    const GUID& GetIID() override { return IID(); }
    int value;
};

// The exact record count in the first test needs a dispatcher with no earlier events, hence the
// reset around each test.
class EventTest : public ::testing::Test {
protected:
    test::ScopedTestReset reset_;
};

TEST_F(EventTest, EventsAreRecordedAndDeliveredToListeners) {
    int sum = 0;
    const void* lastSource = nullptr;
    int id = GetEventDispatcher().AttachListener([&](const void* source, VirtEvent& e) {
        if (auto* t = static_cast<TestEvent*>(e.CastTo(TestEvent::IID()))) sum += t->value;
        lastSource = source;
    });
    int source = 0;
    TestEvent one(1), two(2);
    // Sent without a source: the record has a null source and fromSource false. The second Send
    // passes an address, and fromSource tells the two forms apart.
    GetEventDispatcher().Send(one);
    GetEventDispatcher().Send(&source, two);
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(lastSource, &source);
    std::vector<RecordedEvent> r = GetEventDispatcher().GetRecorded();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].iid, TestEvent::IID());
    EXPECT_EQ(r[0].source, nullptr);
    EXPECT_FALSE(r[0].fromSource);
    EXPECT_EQ(r[1].source, &source);
    EXPECT_TRUE(r[1].fromSource);

    GetEventDispatcher().DetachListener(id);
    GetEventDispatcher().Send(one);
    EXPECT_EQ(sum, 3);
    GetEventDispatcher().RemoveSource(&source);
    EXPECT_EQ(GetEventDispatcher().GetRemovedSources(), (std::vector<const void*>{&source}));
}

// In the first Send late is 0, so the listener attaches a second one and sets late to -1; had the
// new one been called already, late would not end at -1. In the second Send the first listener
// leaves -1 alone and the new one raises it to 0.
TEST_F(EventTest, ListenersAttachedDuringDeliveryStartWithTheNextEvent) {
    int late = 0;
    GetEventDispatcher().AttachListener([&](const void*, VirtEvent&) {
        if (late == 0) GetEventDispatcher().AttachListener([&](const void*, VirtEvent&) { ++late; });
        late = late == 0 ? -1 : late;
    });
    TestEvent e(0);
    GetEventDispatcher().Send(e);
    EXPECT_EQ(late, -1);
    GetEventDispatcher().Send(e);
    EXPECT_EQ(late, 0); // -1 plus the new listener's call
}

TEST_F(EventTest, RecordsKeepOnlyTheLatestEvents) {
    // Only the addresses serve as sources; the values are never read.
    int sources[5000];
    TestEvent e(0);
    for (int& src : sources)
        GetEventDispatcher().Send(&src, e);
    std::vector<RecordedEvent> r = GetEventDispatcher().GetRecorded();
    ASSERT_EQ(r.size(), 4096u);
    // Of 5000 events the oldest 904 are dropped, so the first record kept is the one from index
    // 904.
    EXPECT_EQ(r.front().source, &sources[5000 - 4096]);
    EXPECT_EQ(r.back().source, &sources[4999]);
}

std::vector<int> g_order;
// Must stand before the links: objects in one source file are initialised in order of definition,
// and each link pushes itself onto this head as it is constructed. Afterwards the chain runs from
// g_third to g_first.
FuncChainLink* g_head = nullptr;
FuncChainLink g_first(g_head, [] { g_order.push_back(1); });
FuncChainLink g_second(g_head, [] { g_order.push_back(2); });
FuncChainLink g_third(g_head, [] { g_order.push_back(3); });

TEST(FuncChain, RunsLastPushedFirst) {
    g_order.clear();
    CallChain(g_head);
    EXPECT_EQ(g_order, (std::vector<int>{3, 2, 1}));
    // An empty chain is allowed and runs nothing.
    CallChain(nullptr);
    FuncChainLink* other = nullptr;
    // A link can also be built empty and pushed by hand. It lands on its own head, so the three
    // global links do not run with it.
    FuncChainLink manual;
    manual.func = [] { g_order.push_back(9); };
    manual.PushOnto(other);
    g_order.clear();
    CallChain(other);
    EXPECT_EQ(g_order, (std::vector<int>{9}));
}

} // namespace
} // namespace zel
