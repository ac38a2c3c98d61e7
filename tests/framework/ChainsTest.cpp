// The chains the library hands out, the clean-up links and what they empty, the clipboards and the
// command-line handlers with their subsystem.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "framework/Chains.h"
#include "framework/Clipboards.h"
#include "framework/CmdLineHandlers.h"
#include "framework/HostRegistries.h"
#include "platform/core/ResourceMgr.h"
#include "platform/core/Subsystem.h"
#include "platform/core/TestHooks.h"
#include "platform/host/HostExe.h"
#include "platform/host/HostScene.h"
#include "tests/support/HostFakes.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

// Flattens a chain into a vector by following next, so an index in the result is the link's place
// in running order, with the head at 0. A null head gives an empty vector.
std::vector<FuncChainLink*> Links(FuncChainLink* head) {
    std::vector<FuncChainLink*> out;
    for (FuncChainLink* l = head; l; l = l->next)
        out.push_back(l);
    return out;
}

// Compares addresses, since the tests look for one particular link object. The caller must rule
// out the -1 for an absent link before it does arithmetic on positions; the ASSERT_GE checks below
// do that.
int IndexOf(const std::vector<FuncChainLink*>& links, FuncChainLink* l) {
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i] == l) return int(i);
    return -1;
}

TEST(CleanupChain, HoldsBothRegistryLinksClipboardsRunningFirst) {
    std::vector<FuncChainLink*> links = Links(GetOrvLibCleanupFuncs());
    int registries = IndexOf(links, &HostRegistryCleanupLink());
    int clipboards = IndexOf(links, &ClipboardCleanupLink());
    ASSERT_GE(registries, 0);
    ASSERT_GE(clipboards, 0);
    // Pushed one after the other at load: the later push (clipboards) runs just before.
    EXPECT_EQ(clipboards + 1, registries);
    EXPECT_NE(HostRegistryCleanupLink().func, nullptr);
    EXPECT_NE(ClipboardCleanupLink().func, nullptr);
}

// Slot 0 records when First ran and slot 1 when Second ran. The counter is incremented before it
// is stored, so the first call records 1 and a slot still at 0 means its function has not run.
int gRuns[3];
int gOrder = 0;
void First() {
    gRuns[0] = ++gOrder;
}
void Second() {
    gRuns[1] = ++gOrder;
}

TEST(ExeInitChain, RunsLinksInReverseOrderOfPushing) {
    // A reference to the library's own head pointer, not a copy: building a link below changes the
    // global chain, because the link's constructor puts it in front and moves the head.
    FuncChainLink*& head = GetExeInitFuncChain();
    // The two links are locals of the inner block, so the old head has to be put back before
    // anything else walks the global chain.
    FuncChainLink* saved = head;
    {
        FuncChainLink first(head, &First);
        FuncChainLink second(head, &Second);
        EXPECT_EQ(head, &second);
        EXPECT_EQ(second.next, &first);
        EXPECT_EQ(first.next, saved);
        // Run only the two test links.
        first.next = nullptr;
        // The call starts at the head, so Second records 1, then First records 2, and the null
        // next set just above ends the walk before the library's own links.
        CallChain(head);
        EXPECT_EQ(gRuns[1], 1);
        EXPECT_EQ(gRuns[0], 2);
    }
    head = saved;
}

TEST(HostRegistryLink, EmptiesItsRegistriesAndLeavesTheRest) {
    test::ScopedTestReset reset;
    // These hosts and fakes are locals whose addresses go into global registries, so they must
    // outlive the clean-up calls and be taken out again before the test returns.
    host::HostScene a, b;
    host::HostConfig config("Acme", "Modeler");
    host::HostExe exe;
    struct IOHost final : VirtIOHost {
    } io;
    test::StatusClientFake status;
    std::vector<std::string> log;
    test::Lifetime idleLife;
    AddSceneHost(&a);
    AddSceneHost(&b);
    SetActiveSceneHost(&b);
    SetUpdateUIFlag();
    SetIOHost(&io);
    SetAppConfig(&config);
    SetOrvExe(&exe);
    AddStatusTextClient(&status);
    SetStatusText("busy");
    // Nothing here deletes this client. The clean-up is expected to give up the last hold on it,
    // and idleLife, which outlives the client, records the destruction.
    AddModalIdleClient(new test::IdleClientFake("idle", log, idleLife));
    // Reading the key here fills the cache. Without this read, the check after SetName("Other")
    // would pass even if the clean-up had kept an old key.
    ASSERT_EQ(GetAppRegistryKey(), "Software\\Acme\\Modeler");
    IResourceMgr* mgr = GetResourceMgr();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(GetResourceMgr(), mgr) << "made once";
    EXPECT_EQ(LiveResourceMgrCount(), 1);

    HostRegistryCleanupLink().func();

    // The count falls from 1 to 0, so mgr points to a destroyed object from here on and must not
    // be used.
    EXPECT_EQ(LiveResourceMgrCount(), 0) << "the registry's reference was the last";

    EXPECT_EQ(GetSceneHosts().Count(), 0);
    EXPECT_EQ(GetStatusText(), "");
    // A client still listed would receive "after". The exact match with one entry also shows that
    // emptying the status text sent nothing to the client.
    SetStatusText("after");
    EXPECT_EQ(status.texts, std::vector<std::string>{"busy"}) << "the client list was emptied";
    EXPECT_TRUE(idleLife.destroyed);
    // A surviving idle client would be called here and leave an entry in the log.
    ModalIdle(1);
    EXPECT_TRUE(log.empty());
    config.SetName("Other");
    EXPECT_EQ(GetAppRegistryKey(), "Software\\Acme\\Other") << "the key cache was emptied";
    // Left as they were.
    EXPECT_EQ(GetActiveSceneHost(), &b);
    EXPECT_TRUE(TacUpdateUIFlag());
    EXPECT_EQ(GetIOHost(), &io);
    EXPECT_EQ(GetAppConfig(), &config);
    EXPECT_EQ(GetOrvExe(), &exe);

    // The clean-up leaves these four pointers alone and they refer to locals of this test, so they
    // are cleared by hand.
    SetActiveSceneHost(nullptr);
    SetIOHost(nullptr);
    SetAppConfig(nullptr);
    SetOrvExe(nullptr);
    // Drops what the checks above filled again, such as the status text "after" and the key for
    // "Other". The last call below does the same for the newly made resource manager, so none
    // stays alive for later tests.
    HostRegistryCleanupLink().func();
    EXPECT_NE(GetResourceMgr(), nullptr) << "made again after the clean-up";
    HostRegistryCleanupLink().func();
}

class ClipboardTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so clipboards left in the registry are deleted while
    // their Lifetime records still exist. A test that has already called the link just runs it
    // again on an empty list.
    void TearDown() override { ClipboardCleanupLink().func(); }
    // A deque, because emplace_back leaves references to its existing elements valid. With a
    // vector, a later Life() call could move the records that earlier fakes still write to.
    std::deque<test::Lifetime> lives;
    test::Lifetime& Life() { return lives.emplace_back(); }
};

TEST_F(ClipboardTest, RegistryKeepsOrderAndDuplicatesAndCopiesOut) {
    test::Lifetime& l1 = Life();
    test::Lifetime& l2 = Life();
    auto* c1 = new test::ClipboardFake(nullptr, l1);
    auto* c2 = new test::ClipboardFake(nullptr, l2);
    // The list takes what it is given: a repeated pointer and a null each get an entry of their
    // own, which makes four entries from two objects.
    RegisterClipboard(c1);
    RegisterClipboard(c2);
    RegisterClipboard(c1);
    RegisterClipboard(nullptr);

    // The caller's borrowed buffer is forgotten, not written.
    BaseClipboard* mine[2] = {nullptr, nullptr};
    TAry<BaseClipboard*> out;
    out.Borrow(mine, 2);
    GetClipboards(out);
    std::vector<BaseClipboard*> got(out.begin(), out.end());
    EXPECT_EQ(got, (std::vector<BaseClipboard*>{c1, c2, c1, nullptr}));
    EXPECT_EQ(mine[0], nullptr);
    EXPECT_FALSE(out.BorrowedQ());
    // A second copy replaces the first.
    GetClipboards(out);
    // Four and not eight: the copy replaces the array's content and does not append to it.
    EXPECT_EQ(out.Count(), 4);
    // c1 stands twice in the list but is deleted once.
    ClipboardCleanupLink().func();
    EXPECT_TRUE(l1.destroyed);
    EXPECT_TRUE(l2.destroyed);
}

TEST_F(ClipboardTest, CleanupLinkReleasesEachMemberOnceAndDeletesTheClipboards) {
    test::Lifetime& content1 = Life();
    test::Lifetime& content2 = Life();
    test::Lifetime& board1 = Life();
    test::Lifetime& board2 = Life();
    // The content starts without a reference. The clipboard takes one when it is built, so a
    // single release is enough to destroy the content. The null registered next must be passed
    // over by the clean-up.
    RegisterClipboard(new test::ClipboardFake(new test::ClipboardContentFake(content1), board1));
    RegisterClipboard(nullptr);
    RegisterClipboard(new test::ClipboardFake(new test::ClipboardContentFake(content2), board2));

    ClipboardCleanupLink().func();

    for (test::Lifetime* c : {&content1, &content2}) {
        EXPECT_EQ(c->addRefs, 1);
        EXPECT_EQ(c->releases, 1) << "released once, not again by the clipboard's destructor";
        EXPECT_TRUE(c->destroyed);
    }
    EXPECT_TRUE(board1.destroyed);
    EXPECT_TRUE(board2.destroyed);
    TAry<BaseClipboard*> out;
    GetClipboards(out);
    EXPECT_EQ(out.Count(), 0);
}

TEST_F(ClipboardTest, ClipboardDestructorReleasesItsMember) {
    test::Lifetime& content = Life();
    test::Lifetime& board = Life();
    auto* clip = new test::ClipboardFake(new test::ClipboardContentFake(content), board);
    // This clipboard was not registered, so the release can only come from the destructor. In the
    // test above the link releases the member first, and the destructor must then leave it alone.
    delete clip;
    EXPECT_EQ(content.releases, 1);
    EXPECT_TRUE(content.destroyed);
}

class CmdLineTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Takes the front entry until the list is empty, reading the list afresh each time round
        // because every removal changes it. Handlers left by a failed test are thus released while
        // their lives still exist.
        while (GetCmdLineHandlers().Count() > 0)
            RemoveCmdLineHandler(GetCmdLineHandlers()[0]);
    }
    std::deque<test::Lifetime> lives;
};

TEST_F(CmdLineTest, HandlersStandInOrderAndTheFirstEqualIsRemoved) {
    test::Lifetime& la = lives.emplace_back();
    test::Lifetime& lb = lives.emplace_back();
    auto* a = new test::CmdLineHandlerFake(la);
    auto* b = new test::CmdLineHandlerFake(lb);
    AddCmdLineHandler(a);
    AddCmdLineHandler(b);
    AddCmdLineHandler(a);
    // One reference is taken for each entry, not for each distinct handler, so adding a twice
    // gives two.
    EXPECT_EQ(la.addRefs, 2);
    aryptr<CmdLineHandler*> v = GetCmdLineHandlers();
    EXPECT_EQ(std::vector<CmdLineHandler*>(v.begin(), v.end()), (std::vector<CmdLineHandler*>{a, b, a}));
    // Takes out the first a of {a, b, a} and leaves {b, a}. One of the two references to a is
    // still held by the later entry, so a lives until the next removal.
    RemoveCmdLineHandler(a);
    v = GetCmdLineHandlers();
    EXPECT_EQ(std::vector<CmdLineHandler*>(v.begin(), v.end()), (std::vector<CmdLineHandler*>{b, a}));
    EXPECT_FALSE(la.destroyed);
    RemoveCmdLineHandler(a);
    EXPECT_TRUE(la.destroyed);
    RemoveCmdLineHandler(b);
    EXPECT_TRUE(lb.destroyed);
    EXPECT_EQ(GetCmdLineHandlers().Count(), 0);
}

TEST_F(CmdLineTest, SubsystemTerminateReleasesEveryHandler) {
    Subsystem* s = GetSubsystemManager().Find("Command Line Subsystem");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetName(), "Command Line Subsystem");
    EXPECT_TRUE(s->GetDependencies().empty());
    ASSERT_TRUE(s->CallInitialize());
    test::Lifetime& la = lives.emplace_back();
    auto* a = new test::CmdLineHandlerFake(la);
    AddCmdLineHandler(a);
    AddCmdLineHandler(a);
    // Two entries for one handler must give two releases, the second of which destroys it. The
    // pointer a is dead after this call.
    s->CallTerminate();
    EXPECT_EQ(la.releases, 2);
    EXPECT_TRUE(la.destroyed);
    EXPECT_EQ(GetCmdLineHandlers().Count(), 0);
}

} // namespace
} // namespace zel
