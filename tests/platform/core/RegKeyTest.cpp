#include "platform/core/RegKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/TestHooks.h"
#include "platform/core/Warnings.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

class RegKeyTest : public ::testing::Test {
protected:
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
    RegKey("software\\MAKER\\view").SetInt("a", 2);
    EXPECT_EQ(RegKey("Software").GetSubkeyNames(), (std::vector<cstring>{"Maker"}));
    EXPECT_EQ(RegKey("Software\\Maker\\View").GetValueNames(), (std::vector<cstring>{"A"}));
    RegKey child(RegKey("Software\\Maker"), "View");
    EXPECT_TRUE(child.GetInt("A", v));
    EXPECT_EQ(v, 2);
}

TEST_F(RegKeyTest, DeleteKeyRemovesTheSubtreeOnly) {
    RegKey("Software\\App\\Panes\\Pane 1").SetInt("Mask", 3);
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
    ASSERT_TRUE(RewriteRegistryText("ORV-REGISTRY\t1\nK\tSoft\\\\App\nV\tx\ti\t1\n"
                                    "K\tSOFT\\\\\\\\app\\\\Sub\\\\\nV\ty\ti\t2\n",
                                    rewritten, error))
        << error.c_str();
    EXPECT_EQ(rewritten, DumpRegistry());
}

class RegistryFile : public RegKeyTest {
protected:
    void SetUp() override {
        RegKeyTest::SetUp();
        file_ = folder_.In("registry.txt");
        setenv("ORV_REGISTRY_FILE", file_.c_str(), 1);
        ReloadRegistry();
    }
    std::string ReadFile() const {
        std::ifstream f(file_, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    test::TempFolder folder_;
    std::string file_;
};

TEST_F(RegistryFile, ChangesAreWrittenAndLoadedOnFirstUse) {
    RegKey key("Software\\Maker\\App");
    EXPECT_TRUE(key.SetString("Path", "a\\b\tc\nd"));
    EXPECT_TRUE(key.SetDouble("Ratio", 0.1));
    EXPECT_TRUE(key.SetFloat("Scale", 1.0f / 3.0f));
    EXPECT_TRUE(RegKey("Software\\Maker\\App\\Empty").SetInt("Gone", 1));
    EXPECT_TRUE(RegKey("Software\\Maker\\App\\Empty").DeleteValue("Gone"));
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Dir()))
        EXPECT_EQ(entry.path().filename(), "registry.txt"); // no temporary file left behind
    EXPECT_EQ(ReadFile(), "ORV-REGISTRY\t1\nK\tSoftware\nK\tSoftware\\\\Maker\nK\tSoftware\\\\Maker\\\\App\n"
                          "V\tPath\ts\ta\\\\b\\tc\\nd\nV\tRatio\td\t0.1\nV\tScale\tf\t0.33333334\n"
                          "K\tSoftware\\\\Maker\\\\App\\\\Empty\n");

    ReloadRegistry(); // as a new process would
    cstring path;
    double ratio = 0;
    float scale = 0;
    EXPECT_TRUE(key.GetString("Path", path));
    EXPECT_EQ(path, "a\\b\tc\nd");
    EXPECT_TRUE(key.GetDouble("Ratio", ratio));
    EXPECT_EQ(ratio, 0.1);
    EXPECT_TRUE(key.GetFloat("Scale", scale));
    EXPECT_EQ(scale, 1.0f / 3.0f);
    EXPECT_TRUE(RegKey("Software\\Maker\\App\\Empty").ExistsQ());
    EXPECT_TRUE(GetWarnings().empty());
}

TEST_F(RegistryFile, DeleteKeyIsWritten) {
    RegKey("Software\\A\\B").SetInt("x", 1);
    RegKey("Software\\A").DeleteKey();
    ReloadRegistry();
    EXPECT_FALSE(RegKey("Software\\A").ExistsQ());
    EXPECT_TRUE(RegKey("Software").ExistsQ());
}

struct BadFile {
    const char* name;
    const char* text;
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class RegistryBadFile : public RegistryFile, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RegistryBadFile, IsWarnedAboutAndNeverOverwritten) {
    {
        std::ofstream f(file_, std::ios::binary);
        f << GetParam().text;
    }
    ReloadRegistry();
    int v = 5;
    EXPECT_FALSE(RegKey("Software\\Maker").GetInt("Count", v));
    EXPECT_EQ(v, 5);
    ASSERT_EQ(GetWarnings().size(), 1u);
    EXPECT_NE(GetWarnings()[0].text.Find("cannot be read"), -1);
    EXPECT_TRUE(RegKey("Software\\Maker").SetInt("Count", 1)); // kept in memory
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ReadFile(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, RegistryBadFile,
                         ::testing::Values(BadFile{"Empty", ""}, BadFile{"NoHeader", "not a registry\n"},
                                           BadFile{"ValueBeforeKey", "ORV-REGISTRY\t1\nV\tx\ti\t1\n"},
                                           BadFile{"IntNotANumber", "ORV-REGISTRY\t1\nK\tA\nV\tx\ti\tabc\n"},
                                           BadFile{"UnknownType", "ORV-REGISTRY\t1\nK\tA\nV\tx\tq\t1\n"},
                                           BadFile{"BadEscape", "ORV-REGISTRY\t1\nK\tA\\q\n"},
                                           BadFile{"IntOutOfRange",
                                                   "ORV-REGISTRY\t1\nK\tA\nV\tx\ti\t99999999999\n"},
                                           BadFile{"BoolNotZeroOrOne", "ORV-REGISTRY\t1\nK\tA\nV\tx\tb\t2\n"},
                                           BadFile{"UnknownLineKind", "ORV-REGISTRY\t1\nZ\tA\n"}),
                         zel::test::CaseName());

} // namespace
} // namespace zel
