// The wait cursor and the status-text wait: the host's wait count, the text shown, and the text put
// back (only while it is still the wait's own).

#include <gtest/gtest.h>

#include <vector>

#include "framework/HostRegistries.h"
#include "framework/QStatusWait.h"
#include "framework/QWaitCursor.h"
#include "tests/support/RegistryScope.h"

namespace zel {
namespace {

TEST(QWaitCursorTest, RaisesTheHostsWaitCursorForItsLifetimeAndNests) {
    test::RegistryScope scope;
    host::HostExe& exe = scope.UseHostExe();
    {
        QWaitCursor outer;
        EXPECT_EQ(exe.WaitLevel(), 1);
        {
            QWaitCursor inner(2.5);
            EXPECT_EQ(exe.WaitLevel(), 2);
        }
        EXPECT_EQ(exe.WaitLevel(), 1);
    }
    EXPECT_EQ(exe.WaitLevel(), 0);
    EXPECT_EQ(exe.WaitSteps(), (std::vector<int>{1, 1, -1, -1}));
}

TEST(QWaitCursorTest, DoesNothingWithoutExecutableServices) {
    test::RegistryScope scope;
    SetOrvExe(nullptr);
    QWaitCursor wait; // must not reach a null object
    SUCCEED();
}

// One status-wait story: the status text before, the wait's text and append flag, an optional
// Again text, an optional third writer's text set before the end, and the texts seen.
struct StatusCase {
    const char* name;
    const char* before;
    const char* text;
    bool append;
    const char* again;      // null: no Again
    const char* other;      // null: nobody else writes
    const char* shown;      // after construction
    const char* afterAgain; // after Again (when given)
    const char* afterEnd;   // after destruction
};

class QStatusWaitTest : public testing::TestWithParam<StatusCase> {};

TEST_P(QStatusWaitTest, ShowsItsTextAndPutsThePreviousOneBack) {
    const StatusCase& c = GetParam();
    test::RegistryScope scope;
    host::HostExe& exe = scope.UseHostExe();
    SetStatusText(c.before);
    {
        QStatusWait wait(c.text, c.append);
        EXPECT_EQ(GetStatusText(), c.shown);
        EXPECT_EQ(exe.WaitLevel(), 1);
        if (c.again) {
            wait.Again(c.again);
            EXPECT_EQ(GetStatusText(), c.afterAgain);
        }
        if (c.other) SetStatusText(c.other);
    }
    EXPECT_EQ(GetStatusText(), c.afterEnd);
    EXPECT_EQ(exe.WaitLevel(), 0);
}

// The cases of the status wait's rules: append shows R + "  " + S; Again replaces S; the end puts R
// back unless another writer's text stands.
const StatusCase kStatusCases[] = {
    {"AppendOverText", "R", "S", true, nullptr, nullptr, "R  S", nullptr, "R"},
    {"AppendAgain", "R", "S", true, "D", nullptr, "R  S", "R  D", "R"},
    {"ThirdWriterKept", "R", "S", true, nullptr, "X", "R  S", nullptr, "X"},
    {"NoAppendRestoresEmpty", "R", "S", false, nullptr, nullptr, "S", nullptr, ""},
    {"AppendOverEmptyHasNoBlanks", "", "S", true, nullptr, nullptr, "S", nullptr, ""},
    {"EmptyTextRestoresNothing", "R", "", false, nullptr, nullptr, "", nullptr, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, QStatusWaitTest, testing::ValuesIn(kStatusCases),
                         [](const testing::TestParamInfo<StatusCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(QStatusWaitAgainTest, AgainAfterAnotherWriterDropsTheSavedText) {
    test::RegistryScope scope;
    SetStatusText("R");
    {
        QStatusWait wait("S", true);
        SetStatusText("X");
        wait.Again("D");
        EXPECT_EQ(GetStatusText(), "D");
    }
    EXPECT_EQ(GetStatusText(), ""); // its own text still showed: the (now empty) saved text returns
}

TEST(QStatusWaitAgainTest, NestedWaitsUnwindInOrder) {
    test::RegistryScope scope;
    SetStatusText("R");
    {
        QStatusWait outer("A", true);
        {
            QStatusWait inner("B", true);
            EXPECT_EQ(GetStatusText(), "R  A  B");
        }
        EXPECT_EQ(GetStatusText(), "R  A");
    }
    EXPECT_EQ(GetStatusText(), "R");
}

} // namespace
} // namespace zel
