// QMenu and QAutoMenu over the headless menus: item fields by position, EnabledQ, Append with its
// separator rule and shared submenus, and the owning menu's Dealloc.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/QMenu.h"

namespace zel {
namespace {

constexpr UINT kSeparator = MFT_SEPARATOR;

// "A", "B" as string items, "-" a separator, ">S" a popup with submenu text S.
HMENU MakeMenu(const std::vector<std::string>& items) {
    HMENU m = CreatePopupMenu();
    UINT id = 100;
    for (const std::string& s : items) {
        if (s == "-")
            AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        else if (s[0] == '>')
            AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), s.c_str() + 1);
        else
            AppendMenuA(m, MF_STRING, id++, s.c_str());
    }
    return m;
}

// The items as MakeMenu writes them.
std::vector<std::string> Describe(HMENU m) {
    QMenu q(m);
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        QMenuItemInfo item = q.GetItem(i);
        if (item.fType & kSeparator)
            out.push_back("-");
        else if (item.hSubMenu)
            out.push_back(">" + item.name.str());
        else
            out.push_back(item.name.str());
    }
    return out;
}

TEST(QMenuTest, ReadsAndWritesItemFieldsByPosition) {
    HMENU m = MakeMenu({"Open", "-", "Close"});
    QMenu q(m);
    QMenuItemInfo item = q.GetItem(0);
    EXPECT_EQ(item.name, "Open");
    EXPECT_EQ(item.wID, 100u);
    EXPECT_EQ(item.dwTypeData, nullptr); // the read buffer is gone; the text is in name
    EXPECT_EQ(q.GetItemName(2), "Close");
    EXPECT_EQ(q.GetItemID(2), 101);
    EXPECT_EQ(q.GetItemType(1), int(MFT_SEPARATOR));

    EXPECT_TRUE(q.SetItemName(0, "Open File"));
    EXPECT_EQ(q.GetItemName(0), "Open File");
    q.SetItemID(0, 7);
    EXPECT_EQ(q.GetItemID(0), 7);
    q.SetItemState(2, MFS_CHECKED);
    EXPECT_EQ(q.GetItemState(2), int(MFS_CHECKED));
    EXPECT_TRUE(q.EnabledQ(2));
    q.SetItemType(2, MFT_SEPARATOR);
    EXPECT_EQ(q.GetItemType(2), int(MFT_SEPARATOR));

    EXPECT_FALSE(q.SetItemName(9, "none"));
    EXPECT_EQ(q.GetItemName(9), "");
    EXPECT_EQ(q.GetItemID(-1), 0);
    DestroyMenu(m);
}

struct StateCase {
    const char* name;
    int state;
    bool enabled;
};

class QMenuEnabled : public testing::TestWithParam<StateCase> {};

TEST_P(QMenuEnabled, EnabledUnlessGrayedOrDisabled) {
    HMENU m = MakeMenu({"Item"});
    QMenu q(m);
    q.SetItemState(0, GetParam().state);
    EXPECT_EQ(q.EnabledQ(0), GetParam().enabled);
    DestroyMenu(m);
}

INSTANTIATE_TEST_SUITE_P(Cases, QMenuEnabled,
                         testing::Values(StateCase{"Enabled", 0, true}, StateCase{"Grayed", 3, false},
                                         StateCase{"GrayBit", 1, false}, StateCase{"DisabledBit", 2, false},
                                         StateCase{"Checked", 8, true},
                                         StateCase{"CheckedGrayed", 11, false}),
                         [](const testing::TestParamInfo<StateCase>& i) {
                             return std::string(i.param.name);
                         });

// Append: the two menus, the separator flag, and the items that must result.
struct AppendCase {
    const char* name;
    std::vector<std::string> own;
    std::vector<std::string> other;
    bool separate;
    std::vector<std::string> result;
};

class QMenuAppend : public testing::TestWithParam<AppendCase> {};

TEST_P(QMenuAppend, FollowsTheSeparatorRule) {
    const AppendCase& c = GetParam();
    HMENU a = MakeMenu(c.own), b = MakeMenu(c.other);
    QMenu(a).Append(QMenu(b), c.separate);
    EXPECT_EQ(Describe(a), c.result);
    EXPECT_EQ(Describe(b), c.other); // the other menu is unchanged
    DestroyMenu(b);                  // with the shared submenus; a's entries for them are then dead handles
    DestroyMenu(a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QMenuAppend,
    testing::Values(AppendCase{"SeparatorBetween", {"A"}, {"B"}, true, {"A", "-", "B"}},
                    AppendCase{"NoFlagNoSeparator", {"A"}, {"B"}, false, {"A", "B"}},
                    AppendCase{"OwnEndsWithSeparator", {"A", "-"}, {"B"}, true, {"A", "-", "B"}},
                    AppendCase{"OtherStartsWithSeparator", {"A"}, {"-", "B"}, true, {"A", "-", "B"}},
                    AppendCase{"EmptyOwnMenu", {}, {"B", "C"}, true, {"B", "C"}},
                    AppendCase{"EmptyOtherMenu", {"A"}, {}, true, {"A"}},
                    AppendCase{"PopupCopied", {"A"}, {">Sub", "C"}, true, {"A", "-", ">Sub", "C"}}),
    [](const testing::TestParamInfo<AppendCase>& i) { return std::string(i.param.name); });

TEST(QMenuTest, AppendSharesSubmenusAndIgnoresANullMenu) {
    HMENU a = MakeMenu({"A"}), b = MakeMenu({">Sub"});
    QMenu(a).Append(QMenu(b), false);
    EXPECT_EQ(GetSubMenu(a, 1), GetSubMenu(b, 0));
    QMenu(a).Append(QMenu(nullptr), true);
    EXPECT_EQ(GetMenuItemCount(a), 2);
    RemoveMenu(a, 1, MF_BYPOSITION); // the submenu belongs to b
    DestroyMenu(a);
    DestroyMenu(b);
}

TEST(QAutoMenuTest, DeallocDestroysOnlyAnOwnedMenu) {
    const int before = LiveMenuCount();
    HMENU kept = CreateMenu();
    {
        QAutoMenu owned(CreateMenu(), true);
        QAutoMenu borrowed(kept, false);
        EXPECT_EQ(LiveMenuCount(), before + 2);
        owned.Dealloc();
        EXPECT_EQ(owned.menu, nullptr);
        EXPECT_FALSE(owned.owned);
        EXPECT_EQ(LiveMenuCount(), before + 1);
    }
    EXPECT_TRUE(IsMenu(kept)); // not owned: left alive by the destructor
    { QAutoMenu owned(CreateMenu(), true); }
    EXPECT_EQ(LiveMenuCount(), before + 1); // the destructor deallocates
    DestroyMenu(kept);
}

} // namespace
} // namespace zel
