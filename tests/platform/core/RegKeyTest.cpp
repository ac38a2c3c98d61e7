/*
 * Runs typed values through RegKey and checks the text form that DumpRegistry writes and
 * RewriteRegistryText reads back. The state sits in one shared registry rather than in the key
 * objects, so a value set through one RegKey can be read through another built from a different
 * spelling of the path. The fixture drops the backing file setting and reloads around each test,
 * because several tests expect exact lists of names or an exact dump. The text tests mostly
 * compare against a dump of the same registry instead of spelling out the whole format.
 */
#include "platform/core/RegKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/TestHooks.h"
#include "platform/core/Warnings.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

class RegKeyTest : public ::testing::Test {
protected:
    // The variable is unset before the reload, so that a path inherited from the environment plays
    // no part in it.
    void SetUp() override {
        unsetenv("ORV_REGISTRY_FILE");
        ReloadRegistry();
    }
    void TearDown() override {
        unsetenv("ORV_REGISTRY_FILE");
        ReloadRegistry();
    }
    test::ScopedTestReset reset_;
};

// One typed round trip per type, through the overloaded Get/Set.
template <class T>
class RegKeyTyped : public RegKeyTest {};
using ValueTypes = ::testing::Types<int, unsigned, float, double, bool, cstring>;
TYPED_TEST_SUITE(RegKeyTyped, ValueTypes);

// Values that a careless store would change: the string holds backslashes and a real tab (before
// "here"), 0.1f and 1/3 have no exact binary form and need all their digits, and 0xFFFFFFF0 would
// read as -16 if taken as signed. None equals the type's zero value, so a Get that reports success
// without writing is noticed.
template <class T>
T SampleValue() {
    if constexpr (std::is_same_v<T, cstring>)
        return cstring("C:\\Data\\tab\there");
    else if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_same_v<T, float>)
        return 0.1f;
    else if constexpr (std::is_same_v<T, double>)
        return 1.0 / 3.0;
    else if constexpr (std::is_same_v<T, unsigned>)
        return 0xFFFFFFF0u;
    else
        return T(-123456);
}

TYPED_TEST(RegKeyTyped, RoundTripsAndMissingLeavesTheVariable) {
    RegKey key("Software\\Maker\\App\\Prefs");
    const TypeParam v = SampleValue<TypeParam>();
    EXPECT_TRUE(key.Set("Value", v));
    TypeParam got{};
    EXPECT_TRUE(key.Get("value", got)); // names ignore case
    EXPECT_EQ(got, v);
    // Starts from the sample and not from zero, so a failing Get that resets its output is caught.
    TypeParam untouched = v;
    EXPECT_FALSE(key.Get("Missing", untouched));
    EXPECT_EQ(untouched, v);
    RegKey absent("Software\\Nobody");
    EXPECT_FALSE(absent.Get("Value", untouched));
    EXPECT_EQ(untouched, v);
}

TEST_F(RegKeyTest, WrongTypeFailsAndLeavesTheVariable) {
    RegKey key("Software\\Maker\\App");
    key.SetString("Name", "text");
    key.SetFloat("Scale", 2.5f);
    // -1 is stored as the word 0xFFFFFFFF: it reads back as 4294967295 when unsigned and as true
    // when bool, since it is not zero.
    key.SetInt("Count", -1);
    int i = 7;
    EXPECT_FALSE(key.GetInt("Name", i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(key.GetInt("Scale", i));
    EXPECT_EQ(i, 7);
    cstring s("keep");
    EXPECT_FALSE(key.GetString("Count", s));
    EXPECT_EQ(s, "keep");
    double d = 0;
    EXPECT_TRUE(key.GetDouble("Scale", d)); // float and double read each other
    EXPECT_EQ(d, 2.5);
    unsigned u = 0;
    EXPECT_TRUE(key.GetUnsigned("Count", u)); // 32-bit words read each other
    EXPECT_EQ(u, 0xFFFFFFFFu);
    bool b = false;
    EXPECT_TRUE(key.GetBool("Count", b));
    EXPECT_TRUE(b);
}

TEST_F(RegKeyTest, KeyNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    RegKey("Software\\Maker\\View").SetInt("A", 1);
    int v = 0;
    EXPECT_TRUE(RegKey("SOFTWARE\\maker\\VIEW").GetInt("a", v));
    EXPECT_EQ(v, 1);
    // A third spelling has to update the existing value. If case mattered, the lists below would
    // show a second key or a second "a".
    RegKey("software\\MAKER\\view").SetInt("a", 2);
    EXPECT_EQ(RegKey("Software").GetSubkeyNames(), (std::vector<cstring>{"Maker"}));
    EXPECT_EQ(RegKey("Software\\Maker\\View").GetValueNames(), (std::vector<cstring>{"A"}));
    // Parent plus subkey name reaches the same key as the full path, so this reads the 2 written
    // last.
    RegKey child(RegKey("Software\\Maker"), "View");
    EXPECT_TRUE(child.GetInt("A", v));
    EXPECT_EQ(v, 2);
}

TEST_F(RegKeyTest, DeleteKeyRemovesTheSubtreeOnly) {
    RegKey("Software\\App\\Panes\\Pane 1").SetInt("Mask", 3);
    // Two levels below the deleted key, so the removal must go deeper than the direct children.
    RegKey("Software\\App\\Panes\\Pane 1\\Deep").SetBool("On", true);
    RegKey("Software\\App\\Other").SetInt("Keep", 4);
    RegKey panes("Software\\App\\Panes");
    EXPECT_TRUE(panes.DeleteKey());
    EXPECT_FALSE(panes.ExistsQ());
    EXPECT_FALSE(RegKey("Software\\App\\Panes\\Pane 1\\Deep").ExistsQ());
    EXPECT_FALSE(panes.DeleteKey());
    int keep = 0;
    EXPECT_TRUE(RegKey("Software\\App\\Other").GetInt("Keep", keep));
    EXPECT_EQ(keep, 4);
    EXPECT_FALSE(RegKey("").DeleteKey()); // never the whole hive
    EXPECT_TRUE(RegKey("Software\\App").ExistsQ());
    EXPECT_TRUE(RegKey("Software\\App\\Other").DeleteValue("KEEP"));
    EXPECT_FALSE(RegKey("Software\\App\\Other").GetInt("Keep", keep));
}

TEST_F(RegKeyTest, RegistryTextRewritesToTheDumpAndRefusesBadText) {
    // Names and values carry a tab, a line break and a closing backslash. Tab and line break also
    // separate fields and lines in the registry text, so they must be escaped to come back
    // unchanged.
    RegKey("Software\\A b\\C").SetString("Tab\tName", "line\nbreak\\");
    RegKey("Software\\A b").SetUnsigned("U", 4000000000u);
    RegKey("Software\\A b").SetBool("B", false);
    cstring dump = DumpRegistry();
    cstring rewritten, error;
    ASSERT_TRUE(RewriteRegistryText(dump, rewritten, error)) << error.c_str();
    EXPECT_EQ(rewritten, dump);
    EXPECT_FALSE(RewriteRegistryText("ORV-REGISTRY\t1\nK\tA\nV\tx\tu\t-1\n", rewritten, error));
    EXPECT_NE(error.Find("line 3"), -1) << error.c_str();
}

// Key lines name a path; lines that differ from an earlier one only in case (or in doubled
// separators) reach the same key, which keeps its first spelling.
TEST_F(RegKeyTest, RegistryTextMergesKeysThatDifferInCase) {
    RegKey("Soft\\App").SetInt("x", 1);
    RegKey("Soft\\App\\Sub").SetInt("y", 2);
    cstring rewritten, error;
    // After C++ escaping, the first key line has two backslashes between its parts, the second has
    // four in one place and a pair at its end. Extra separators are dropped, giving Soft\App and
    // Soft\App\Sub as in the dump.
    ASSERT_TRUE(RewriteRegistryText("ORV-REGISTRY\t1\nK\tSoft\\\\App\nV\tx\ti\t1\n"
                                    "K\tSOFT\\\\\\\\app\\\\Sub\\\\\nV\ty\ti\t2\n",
                                    rewritten, error))
        << error.c_str();
    EXPECT_EQ(rewritten, DumpRegistry());
}

// Batches change nothing without file backing: the changes are made as they come.
TEST_F(RegKeyTest, BatchWithoutAFileStoresAsItGoes) {
    RegKey key("Software\\Maker\\Batch");
    {
        RegBatch batch;
        EXPECT_TRUE(key.SetInt("A", 1));
        int a = 0;
        EXPECT_TRUE(key.GetInt("A", a));
        EXPECT_EQ(a, 1);
        // Nested inside the open batch and committed first. The outer commit must still succeed
        // after it, and so must a repeated one.
        RegBatch inner;
        EXPECT_TRUE(key.SetInt("B", 2));
        EXPECT_TRUE(inner.Commit());
        EXPECT_TRUE(batch.Commit());
        EXPECT_TRUE(batch.Commit()); // ended already
    }
    EXPECT_EQ(key.GetValueNames(), (std::vector<cstring>{"A", "B"}));
    EXPECT_TRUE(GetWarnings().empty());
}

// Registry text that ends inside its last line (a file cut short) is refused, not taken as it is.
TEST_F(RegKeyTest, RegistryTextCutShortIsRefused) {
    cstring rewritten, error;
    // The last line has no line break after "cut". Its fields look complete, so only the absent
    // line end tells that the value may be longer.
    EXPECT_FALSE(RewriteRegistryText("ORV-REGISTRY\t1\nK\tA\nV\tx\ts\tcut", rewritten, error));
    EXPECT_NE(error.Find("cut short"), -1) << error.c_str();
    EXPECT_NE(error.Find("line 3"), -1) << error.c_str();
}

} // namespace
} // namespace zel
