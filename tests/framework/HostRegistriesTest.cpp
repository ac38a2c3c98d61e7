// Host registries: the scene-host set and the active host with its event, the UpdateUI request, the
// I/O host, the status text and its clients, the configuration and registry key, the DLL manager,
// the host-executable services and the shell.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "framework/ActiveSceneHostEvent.h"
#include "framework/Chains.h"
#include "framework/DefaultOrvExe.h"
#include "framework/DllMgr.h"
#include "framework/HostRegistries.h"
#include "framework/Shell.h"
#include "platform/core/Log.h"
#include "platform/core/TestHooks.h"
#include "platform/host/HostExe.h"
#include "platform/host/HostScene.h"
#include "platform/host/HostView.h"
#include "tests/support/HostFakes.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

// The two pointers are copied out of the event, so the record stays usable after the event object
// is gone.
struct HostChange {
    SceneHost* oldHost;
    SceneHost* newHost;
};

// Empties the registries before and after each test and records every active-host event.
class HostRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener sees everything the dispatcher sends. CastTo gives null for other kinds of
        // event, so only changes of the active host are noted.
        listener_ = GetEventDispatcher().AttachListener([this](const void*, VirtEvent& e) {
            if (auto* ev = static_cast<ActiveSceneHostEvent*>(e.CastTo(IID_ActiveSceneHostEvent)))
                changes.push_back({ev->oldHost, ev->newHost});
        });
    }
    // The lambda holds `this`, so it must be detached before the fixture is destroyed; clean-up
    // done later by `scope` is then not recorded either.
    void TearDown() override { GetEventDispatcher().DetachListener(listener_); }
    // The hosts, sorted by address as the set must keep them.
    std::vector<SceneHost*> Sorted(std::vector<SceneHost*> hosts) {
        // Compared as integers, because < on pointers to unrelated objects has no specified
        // result.
        std::sort(hosts.begin(), hosts.end(), [](SceneHost* a, SceneHost* b) {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        });
        return hosts;
    }
    // Takes a copy of the view returned by GetSceneHosts, so later changes to the set cannot alter
    // a result already read.
    std::vector<SceneHost*> Registered() {
        aryptr<SceneHost*> v = GetSceneHosts();
        return std::vector<SceneHost*>(v.begin(), v.end());
    }

    std::vector<HostChange> changes;
    std::array<host::HostScene, 5> scenes;
    test::RegistryScope scope; // after the scenes: it empties the registries before they go

private:
    int listener_ = 0;
};

TEST_F(HostRegistryTest, SceneHostSetStaysSortedWithoutDuplicates) {
    std::vector<SceneHost*> all;
    for (auto& s : scenes)
        all.push_back(&s);
    // Added in a scrambled order, some twice.
    for (int i : {3, 0, 4, 0, 1, 3, 2, 4})
        AddSceneHost(all[i]);
    // Eight additions, with 0, 3 and 4 given twice, must leave five entries.
    EXPECT_EQ(Registered(), Sorted(all));
    RemoveSceneHost(all[2]);
    RemoveSceneHost(all[2]); // absent: nothing
    // The scenes are neighbours in one array, so `all` is in address order and index 2 is the
    // removed host there too.
    all.erase(all.begin() + 2);
    EXPECT_EQ(Registered(), Sorted(all));
    EXPECT_TRUE(changes.empty()) << "no active host was involved";
}

// Removing a host from a set of `count`; `active` and `removed` index the sorted set (-1: none).
struct RemovalCase {
    const char* label;
    int count;
    int active;
    int removed;
    int expectedActive; // index into the sorted set before removal, -1 for none
    bool expectEvent;
};

// GoogleTest finds this by argument lookup and prints the label in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.label;
}

class SceneHostRemovalTest : public HostRegistryTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(SceneHostRemovalTest, RepicksTheActiveHost) {
    RemovalCase c = GetParam();
    std::vector<SceneHost*> hosts;
    for (int i = 0; i < c.count; ++i)
        hosts.push_back(&scenes[i]);
    // Sorting first makes the case's indices mean positions in the registry's set.
    hosts = Sorted(hosts);
    for (SceneHost* h : hosts)
        AddSceneHost(h);
    if (c.active >= 0) SetActiveSceneHost(hosts[c.active]);
    // Choosing the active host has just sent an event; dropping it leaves only what the removal
    // causes.
    changes.clear();

    RemoveSceneHost(hosts[c.removed]);

    // Looked up in `hosts`, which keeps its length from before the removal; the erase further down
    // works on the copy `left`.
    SceneHost* expected = c.expectedActive >= 0 ? hosts[c.expectedActive] : nullptr;
    EXPECT_EQ(GetActiveSceneHost(), expected);
    if (c.expectEvent) {
        ASSERT_EQ(changes.size(), 1u);
        // The event names the removed host as the old one, so listeners receive a pointer to a
        // host that is no longer registered.
        EXPECT_EQ(changes[0].oldHost, hosts[c.removed]);
        EXPECT_EQ(changes[0].newHost, expected);
    } else {
        EXPECT_TRUE(changes.empty());
    }
    std::vector<SceneHost*> left = hosts;
    left.erase(left.begin() + c.removed);
    EXPECT_EQ(Registered(), left);
}

// When the active host goes, the first remaining one in address order takes over. Removing 2 or 1
// of three picks 0; removing 0 picks 1, which is then the first. With none left the active host
// becomes null. Removing a host that is not active changes nothing: 2 stays active although it
// moves down to position 1.
INSTANTIATE_TEST_SUITE_P(Cases, SceneHostRemovalTest,
                         ::testing::Values(RemovalCase{"OnlyAndActive", 1, 0, 0, -1, true},
                                           RemovalCase{"ActiveHighestOfThree", 3, 2, 2, 0, true},
                                           RemovalCase{"ActiveLowestOfThree", 3, 0, 0, 1, true},
                                           RemovalCase{"ActiveMiddleOfThree", 3, 1, 1, 0, true},
                                           RemovalCase{"NotActive", 3, 2, 0, 2, false},
                                           RemovalCase{"NoActiveHost", 2, -1, 1, -1, false}),
                         [](const ::testing::TestParamInfo<RemovalCase>& p) {
                             return std::string(p.param.label);
                         });

// Four calls give three events, because the second names the host that is already active. Clearing
// to null counts as a change.
TEST_F(HostRegistryTest, SetActiveSceneHostSendsOnlyOnChange) {
    SetActiveSceneHost(&scenes[0]);
    SetActiveSceneHost(&scenes[0]);
    SetActiveSceneHost(&scenes[1]);
    SetActiveSceneHost(nullptr);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].oldHost, nullptr);
    EXPECT_EQ(changes[0].newHost, &scenes[0]);
    EXPECT_EQ(changes[1].oldHost, &scenes[0]);
    EXPECT_EQ(changes[1].newHost, &scenes[1]);
    EXPECT_EQ(changes[2].newHost, nullptr);
    // Sent without a source, under the event's id.
    std::vector<RecordedEvent> rec = GetEventDispatcher().GetRecorded();
    // The dispatcher's own record must agree with what the listener counted.
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].iid, MakeGuid("{25BCA832-546E-476E-A40E-4E13F7A0BB5F}"));
    EXPECT_FALSE(rec[0].fromSource);
}

TEST(ActiveSceneHostEventTest, AnswersItsOwnIdOnly) {
    ActiveSceneHostEvent e(nullptr, nullptr);
    GUID own = MakeGuid("{25BCA832-546E-476E-A40E-4E13F7A0BB5F}");
    EXPECT_EQ(e.CastTo(own), &e);
    EXPECT_EQ(e.CastTo(e.GetIID()), &e);
    GUID other = own;
    // Flips one bit in the last byte, so an id that differs ever so slightly must still be
    // refused.
    other.Data4[7] ^= 1;
    EXPECT_EQ(e.CastTo(other), nullptr);
    EXPECT_EQ(e.GetIID(), own);
}

TEST_F(HostRegistryTest, ActiveSceneViewComesFromTheActiveHost) {
    EXPECT_EQ(GetActiveSceneView(), nullptr);
    host::HostView view(&scenes[0]);
    scenes[0].AddView(&view);
    SetActiveSceneHost(&scenes[0]);
    EXPECT_EQ(GetActiveSceneView(), &view);
    SetActiveSceneHost(&scenes[1]);
    // The new active host has no view, so the answer is null and not the previous host's view.
    EXPECT_EQ(GetActiveSceneView(), nullptr);
}

// The request is a flag and not a counter: two requests are answered by a single true, and reading
// it clears it.
TEST_F(HostRegistryTest, UpdateUIRequestIsTestedAndClearedOnce) {
    EXPECT_FALSE(TacUpdateUIFlag());
    SetUpdateUIFlag();
    SetUpdateUIFlag();
    EXPECT_TRUE(TacUpdateUIFlag());
    EXPECT_FALSE(TacUpdateUIFlag());
}

TEST_F(HostRegistryTest, PlainPointersAreStoredAsGiven) {
    struct IOHost final : VirtIOHost {
    } io;
    SetIOHost(&io);
    EXPECT_EQ(GetIOHost(), &io);
    // The registry holds a bare pointer to a local object, so it is cleared while that object
    // still exists.
    SetIOHost(nullptr);
    EXPECT_EQ(GetIOHost(), nullptr);

    host::HostConfig config("F", "N");
    SetAppConfig(&config);
    EXPECT_EQ(GetAppConfig(), &config);

    EXPECT_EQ(GetDllMgr(), nullptr);
    // A minimal manager: the test compares its address and calls none of its methods.
    struct DllMgr final : IOrvDllMgr {
        int GetModuleNumber(HINSTANCE) override { return 0; }
        OrvModule* FindModuleByGUID(const GUID&, bool) override { return nullptr; }
        OrvModule* GetModule(int) override { return nullptr; }
    } mgr;
    SetDllMgr(&mgr);
    EXPECT_EQ(GetDllMgr(), &mgr);
    // `mgr` ends with this test, so the registry must not go on pointing to it.
    SetDllMgr(nullptr);
}

TEST_F(HostRegistryTest, StatusTextReachesEachClientOnceInOrder) {
    test::StatusClientFake a, b;
    std::vector<std::string> order;
    a.onText = [&](const char*) { order.push_back("a"); };
    b.onText = [&](const char*) { order.push_back("b"); };
    // `b` is added before `a`, so the expected order can come only from the order of adding, not
    // from the order of declaration.
    AddStatusTextClient(&b);
    AddStatusTextClient(&a);
    // A repeated add neither calls the client twice nor moves it: `b` stays first and is told
    // once.
    AddStatusTextClient(&b); // already present
    AddStatusTextClient(nullptr);
    SetStatusText("Loading");
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a.texts, std::vector<std::string>{"Loading"});
    EXPECT_EQ(GetStatusText(), "Loading");

    // The same text again: no client call.
    SetStatusText("Loading");
    EXPECT_EQ(a.texts.size(), 1u);

    RemoveStatusTextClient(&b);
    RemoveStatusTextClient(nullptr);
    SetStatusText(nullptr); // counts as ""
    EXPECT_EQ(a.texts, (std::vector<std::string>{"Loading", ""}));
    // `b` was removed before this text, so it still has just "Loading".
    EXPECT_EQ(b.texts.size(), 1u);
    EXPECT_EQ(GetStatusText(), "");
    SetStatusText("");
    // The stored text is already "" after the null, so this is no change and `a` stays at two
    // texts.
    EXPECT_EQ(a.texts.size(), 2u);
}

TEST_F(HostRegistryTest, StatusTextIsLoggedOnlyWhenNewAndLogEnabled) {
    SetStatusText("quiet");
    // Logging is off at this point, so a new text changes the status but leaves the log empty.
    EXPECT_EQ(GetLogText(), "");
    test::ScopedLog log;
    SetStatusText("Step 1");
    SetStatusText("Step 1");
    SetStatusText("Step 2");
    // Three calls give two lines: the repeat of "Step 1" is dropped before it reaches the log.
    // Lines end in CR LF.
    EXPECT_EQ(GetLogText(), "Step 1\r\nStep 2\r\n");
}

// With clients [a, b], `a` is called at index 0 and removes itself, which moves `b` to index 0.
// The loop goes on at index 1, past the end, so `b` misses "one" and first hears "two". The call
// must survive the list shrinking under it.
TEST_F(HostRegistryTest, StatusClientMayRemoveItselfDuringTheCall) {
    test::StatusClientFake a, b;
    a.onText = [&](const char*) { RemoveStatusTextClient(&a); };
    AddStatusTextClient(&a);
    AddStatusTextClient(&b);
    SetStatusText("one");
    SetStatusText("two");
    EXPECT_EQ(a.texts, std::vector<std::string>{"one"});
    EXPECT_EQ(b.texts, std::vector<std::string>{"two"})
        << "the entry that moved down waits for the next text";
}

// The three parts of a configuration and the registry key they should give; `label` only names the
// test.
struct KeyCase {
    const char* label;
    const char* folder;
    const char* name;
    const char* suffix;
    const char* expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.label;
}

class AppRegistryKeyTest : public HostRegistryTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AppRegistryKeyTest, IsBuiltFromTheConfiguration) {
    KeyCase c = GetParam();
    // Goes through `scope`, so the configuration is undone with the other registries after the
    // test.
    scope.UseConfig(c.folder, c.name, c.suffix);
    EXPECT_EQ(GetAppRegistryKey(), c.expected);
}

// The key is Software\folder\name, with the suffix added in brackets after a space when there is
// one. Empty parts keep their separators, so the key then ends in two backslashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppRegistryKeyTest,
    ::testing::Values(KeyCase{"NoSuffix", "Acme", "Modeler", "", "Software\\Acme\\Modeler"},
                      KeyCase{"Suffix", "Acme", "Modeler", "Beta 2", "Software\\Acme\\Modeler (Beta 2)"},
                      KeyCase{"EmptyParts", "", "", "", "Software\\\\"}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.label); });

TEST_F(HostRegistryTest, AppRegistryKeyIsCachedUntilTheCleanupLinkRuns) {
    // An empty answer must not be cached, or the configuration set next would have no effect.
    EXPECT_EQ(GetAppRegistryKey(), "") << "no configuration: empty, nothing cached";
    host::HostConfig config("Acme", "Modeler");
    SetAppConfig(&config);
    EXPECT_EQ(GetAppRegistryKey(), "Software\\Acme\\Modeler");
    config.SetName("Viewer");
    config.SetSuffix("x64");
    // The name and suffix have changed, but the first key built is kept, so callers see one stable
    // key.
    EXPECT_EQ(GetAppRegistryKey(), "Software\\Acme\\Modeler");
    // The clean-up drops the cached key but leaves the configuration set, so the next request
    // builds from the new name and suffix.
    HostRegistryCleanupLink().func();
    EXPECT_EQ(GetAppRegistryKey(), "Software\\Acme\\Viewer (x64)");
}

TEST(DefaultOrvExeTest, AnswersNeutrally) {
    DefaultOrvExe& exe = DefaultOrvExe::Instance();
    // The shared instance rests at one reference. The pair of calls is balanced, so the test
    // leaves it as it was.
    EXPECT_EQ(exe.AddRef(), 2);
    EXPECT_EQ(exe.Release(), 1);
    exe.WaitCursor(+1);
    exe.WaitCursor(-1);
    temp_refptr<IProgress> p = exe.CreateProgress();
    // `p` is still held here, so the second object cannot reuse its address and the comparison
    // below is meaningful.
    temp_refptr<IProgress> q = exe.CreateProgress();
    ASSERT_NE(p.get(), nullptr);
    EXPECT_NE(p.get(), q.get()) << "a new progress object each time";
    // The interface offers no getters, so the test casts down; this relies on CreateProgress
    // making a DefaultProgress.
    auto* dp = static_cast<DefaultProgress*>(p.get());
    EXPECT_EQ(dp->GetText(), "progress");
    EXPECT_EQ(dp->GetValue(), 1.0f);
    // The caller holds the one reference: AddRef makes 2, Release back to 1.
    EXPECT_EQ(p->AddRef(), 2);
    EXPECT_EQ(p->Release(), 1);
    p->SetValue(0.25f);
    p->SetText("Saving");
    EXPECT_EQ(dp->GetValue(), 0.25f);
    EXPECT_EQ(dp->GetText(), "Saving");
    // A null text is stored as "", so a reader gets a usable string.
    p->SetText(nullptr);
    EXPECT_EQ(dp->GetText(), "");
}

TEST(OrvExeRegistry, SetOrvExeReplacesTheBuiltInAndMayClearIt) {
    host::HostExe exe;
    SetOrvExe(&exe);
    EXPECT_EQ(GetOrvExe(), &exe);
    SetOrvExe(nullptr);
    // Null is stored as given; the registry does not fall back to the built-in object by itself.
    EXPECT_EQ(GetOrvExe(), nullptr);
    // Puts the built-in object back, because the registry outlives this test and later ones in the
    // same process use it.
    SetOrvExe(&DefaultOrvExe::Instance());
}

TEST(ShellTest, IsOneStaticObjectWithItsEventSource) {
    Shell* shell = GetShell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(GetShell(), shell);
    ShellEventSource* source = shell->GetEventSource();
    // The event source is the shell's own base part, so it lives exactly as long as the shell and
    // needs no release.
    EXPECT_EQ(source, static_cast<ShellEventSource*>(shell));
}

} // namespace
} // namespace zel
