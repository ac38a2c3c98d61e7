/*
 * Tests an error type that puts the active context prefixes in front of its message when it is
 * constructed.
 */
#include "platform/core/ErrorX.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace zel {
namespace {

[[noreturn]] void Fail(const char* what) {
    throw ErrorX(what);
}

// The message is complete before unwinding removes the prefixes, so the handler still sees both
// although none is active any more.
TEST(ErrorX, PrefixesNestOutermostFirst) {
    try {
        TempErrorPrefix file("tools.txt tool database: ");
        {
            TempErrorPrefix command("Cut: ");
            EXPECT_EQ(CurrentErrorPrefix(), "tools.txt tool database: Cut: ");
            Fail("Not A Number");
        }
    } catch (const ErrorX& e) {
        EXPECT_EQ(e.GetMessage(), "tools.txt tool database: Cut: Not A Number");
        EXPECT_STREQ(e.what(), "tools.txt tool database: Cut: Not A Number");
    }
    EXPECT_EQ(CurrentErrorPrefix(), "");
}

TEST(ErrorX, PrefixEndsOnEveryExitAndCopiesKeepTheirText) {
    ErrorX caught;
    try {
        TempErrorPrefix p("outer: ");
        Fail("bad");
    } catch (const ErrorX& e) {
        caught = e;
    }
    TempErrorPrefix later("later: ");
    // "later: " is active now, but a copy keeps its text as it was. Raw skips the prefix, and a
    // newly made error takes it.
    ErrorX copy(caught);
    EXPECT_EQ(copy.GetMessage(), "outer: bad");
    EXPECT_EQ(ErrorX::Raw("raw").GetMessage(), "raw");
    EXPECT_EQ(ErrorX(std::string("made")).GetMessage(), "later: made");
}

// An empty text must stay empty under a prefix, or "context: " alone would turn success into
// failure.
TEST(ErrorX, EmptyMeansSuccessAndGetsNoPrefix) {
    TempErrorPrefix p("context: ");
    ErrorX ok;
    EXPECT_TRUE(ok.EmptyQ());
    EXPECT_TRUE(ErrorX("").EmptyQ());
    EXPECT_TRUE(ErrorX("x").FailedQ());
}

TEST(ErrorX, PrefixesBelongToTheirThread) {
    TempErrorPrefix p("main: ");
    cstring other;
    // The worker starts while "main: " is active here, yet its error carries no prefix.
    std::thread t([&] { other = ErrorX("worker").GetMessage(); });
    t.join();
    EXPECT_EQ(other, "worker");
}

} // namespace
} // namespace zel
