// Modal idle: order of calls, references, and additions and removals made from inside a pass.

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Chains.h"
#include "framework/HostRegistries.h"
#include "tests/support/HostFakes.h"

namespace zel {
namespace {

using Log = std::vector<std::string>;

// Clients made here log their idle calls and their destruction into one shared log.
class ModalIdleTest : public ::testing::Test {
protected:
    // The registry is global and outlives a fixture, so it is emptied before the test as well.
    void SetUp() override { HostRegistryCleanupLink().func(); }
    // Runs while log and lives still exist, which clients released here need for recording their
    // destruction.
    void TearDown() override { HostRegistryCleanupLink().func(); }

    // The new client has no owner until it is added: the registry's reference is then the only
    // one, and dropping it destroys the client. Entries in lives follow the order of creation, so
    // lives[0] belongs to the first client made.
    test::IdleClientFake* Make(const std::string& name) {
        lives.emplace_back();
        lives.back().log = &log;
        return new test::IdleClientFake(name, log, lives.back());
    }
    // Swapping empties the log, so each check sees just what happened since the previous one.
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }

    Log log;
    // A deque, because growing it at the end leaves references to earlier entries valid; a vector
    // could move them while clients are still alive.
    std::deque<test::Lifetime> lives;
};

TEST_F(ModalIdleTest, CallsClientsInOrderOfAdditionWithTheValue) {
    test::IdleClientFake* a = Make("a");
    test::IdleClientFake* b = Make("b");
    // Added in the reverse of the order they were made, so that the log can tell the two orders
    // apart.
    AddModalIdleClient(b);
    AddModalIdleClient(a);
    AddModalIdleClient(b); // already registered
    AddModalIdleClient(nullptr);
    EXPECT_EQ(lives[1].addRefs, 1);
    ModalIdle(7);
    EXPECT_EQ(Take(), (Log{"b:7", "a:7"}));
    // Removal at depth 0 releases at once: the registry held the only reference.
    RemoveModalIdleClient(b);
    RemoveModalIdleClient(nullptr);
    EXPECT_EQ(Take(), Log{"b destroyed"});
    ModalIdle(8);
    EXPECT_EQ(Take(), Log{"a:8"});
    EXPECT_EQ(GetModalIdleDepth(), 0);
}

TEST_F(ModalIdleTest, ClientRemovingItselfStaysAliveUntilTheOutermostPassEnds) {
    test::IdleClientFake* a = Make("a");
    test::IdleClientFake* b = Make("b");
    test::IdleClientFake* c = Make("c");
    a->action = [&](int) { RemoveModalIdleClient(a); };
    // b runs a nested pass: a must not be called again in it.
    b->action = [&](int n) {
        // Without this test on the value, the nested pass would call b again and recurse without
        // end.
        if (n == 1) ModalIdle(2);
    };
    AddModalIdleClient(a);
    AddModalIdleClient(b);
    AddModalIdleClient(c);
    // Pass 1 calls a, which removes itself, then b, which starts pass 2. That pass skips a and
    // calls b and c, then pass 1 goes on to c. Only when the depth is back at 0 is a released, so
    // its code never runs on a destroyed object.
    ModalIdle(1);
    EXPECT_EQ(Take(), (Log{"a:1", "b:1", "b:2", "c:2", "c:1", "a destroyed"}));
    EXPECT_TRUE(lives[0].destroyed);
    ModalIdle(3);
    EXPECT_EQ(Take(), (Log{"b:3", "c:3"}));
}

TEST_F(ModalIdleTest, ClientAddedDuringAPassIsFirstCalledInTheNextPass) {
    test::IdleClientFake* a = Make("a");
    test::IdleClientFake* late = Make("late");
    a->action = [&](int n) {
        if (n == 1) {
            AddModalIdleClient(late);
            AddModalIdleClient(late); // once in the pending list
            // The nested pass starts after the addition, yet must leave late out as well: pending
            // clients join when the outermost pass ends.
            ModalIdle(2);
        }
    };
    AddModalIdleClient(a);
    ModalIdle(1);
    EXPECT_EQ(Take(), (Log{"a:1", "a:2"}));
    EXPECT_EQ(lives[1].addRefs, 2) << "pending reference, then the client list's own";
    EXPECT_EQ(lives[1].releases, 1) << "the pending reference is given back";
    ModalIdle(3);
    EXPECT_EQ(Take(), (Log{"a:3", "late:3"}));
}

TEST_F(ModalIdleTest, ClientAddedAndRemovedInOnePassIsNeverCalled) {
    test::IdleClientFake* a = Make("a");
    test::IdleClientFake* brief = Make("brief");
    a->action = [&](int n) {
        if (n == 1) {
            AddModalIdleClient(brief);
            RemoveModalIdleClient(brief);
        }
    };
    AddModalIdleClient(a);
    ModalIdle(1);
    EXPECT_EQ(Take(), (Log{"a:1", "brief destroyed"}));
    ModalIdle(2);
    EXPECT_EQ(Take(), Log{"a:2"});
}

TEST_F(ModalIdleTest, ClientRemovedAndAddedAgainInOnePassStaysRegistered) {
    test::IdleClientFake* a = Make("a");
    test::IdleClientFake* b = Make("b");
    // Since a is called before b, the removal takes effect before pass 1 reaches b. Adding b again
    // does not bring it back into that pass, but it must keep b alive and registered for pass 2.
    a->action = [&](int n) {
        if (n == 1) {
            RemoveModalIdleClient(b);
            AddModalIdleClient(b);
        }
    };
    AddModalIdleClient(a);
    AddModalIdleClient(b);
    ModalIdle(1);
    EXPECT_EQ(Take(), Log{"a:1"}) << "b's entry was emptied for this pass";
    EXPECT_FALSE(lives[1].destroyed);
    ModalIdle(2);
    EXPECT_EQ(Take(), (Log{"a:2", "b:2"}));
}

TEST_F(ModalIdleTest, ThrowingClientLeavesTheRegistrySettled) {
    test::IdleClientFake* a = Make("a");
    test::IdleClientFake* b = Make("b");
    test::IdleClientFake* late = Make("late");
    // Both changes are still pending when the exception leaves the pass, so they have to be
    // settled during unwinding. The client b is not reached in pass 1.
    a->action = [&](int n) {
        if (n == 1) {
            AddModalIdleClient(late);
            RemoveModalIdleClient(a);
            throw std::runtime_error("idle failed");
        }
    };
    AddModalIdleClient(a);
    AddModalIdleClient(b);
    EXPECT_THROW(ModalIdle(1), std::runtime_error);
    EXPECT_EQ(GetModalIdleDepth(), 0);
    EXPECT_EQ(Take(), (Log{"a:1", "a destroyed"}));
    // The pending changes took effect: a is gone, late joined.
    ModalIdle(2);
    EXPECT_EQ(Take(), (Log{"b:2", "late:2"}));
    RemoveModalIdleClient(late);
    // The assignment makes late point to the new client before it is added; the old one was
    // already destroyed by the removal above.
    AddModalIdleClient(late = Make("later"));
    EXPECT_EQ(Take(), Log{"late destroyed"}) << "changes at depth 0 are immediate again";
}

TEST_F(ModalIdleTest, CleanupLinkReleasesEveryClient) {
    AddModalIdleClient(Make("a"));
    AddModalIdleClient(Make("b"));
    // TearDown calls this again, so the cleanup must also work on a registry that is already
    // empty.
    HostRegistryCleanupLink().func();
    EXPECT_EQ(Take(), (Log{"a destroyed", "b destroyed"}));
    ModalIdle(1);
    EXPECT_TRUE(Take().empty());
}

} // namespace
} // namespace zel
