// QListBox on the headless list box: lines and tab stops of SetStrings, the tab-stop forms, reading
// rows and the selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/QListBox.h"

namespace zel {
namespace {

// Text metrics of the stand-in at start: 7 pixels a character; dialog base unit 8.
constexpr int kCharWidth = 7;
constexpr int kListWidth = 200;

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class QListBoxTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWinForTest();
        WNDCLASSA wc{};
        wc.lpfnWndProc = &PlainProc;
        wc.lpszClassName = "ListBoxTestParent";
        RegisterClassA(&wc); // once per process; later calls fail harmlessly
        parent_ = CreateWindowExA(0, "ListBoxTestParent", "", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                  nullptr);
        list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, kListWidth, 100, parent_, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        ResetWinForTest();
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (const cstring& s : GetListBoxState(list_).items)
            out.push_back(s.str());
        return out;
    }
    static TAry<cstring> Column(std::initializer_list<const char*> cells) {
        TAry<cstring> c;
        for (const char* s : cells)
            c.Add(cstring(s));
        return c;
    }

    HWND parent_ = nullptr;
    HWND list_ = nullptr;
};

// One SetStrings call: the columns, the lines and the tab stops (dialog units) that must result.
struct StringsCase {
    const char* name;
    std::vector<std::vector<const char*>> columns;
    std::vector<std::string> lines;
    std::vector<int> stops;
    int columnWidth;
};

class QListBoxStrings : public QListBoxTest, public testing::WithParamInterface<StringsCase> {};

TEST_P(QListBoxStrings, FillsLinesAndTabStops) {
    const StringsCase& c = GetParam();
    TAry<TAry<cstring>> columns;
    for (const auto& col : c.columns) {
        TAry<cstring> column;
        for (const char* s : col)
            column.Add(cstring(s));
        columns.Add(column);
    }
    QListBox(list_).SetStrings(columns.View());
    ListBoxState st = GetListBoxState(list_);
    EXPECT_EQ(Items(), c.lines);
    EXPECT_EQ(st.tabStops, c.stops);
    EXPECT_EQ(st.columnWidth, c.columnWidth);
    EXPECT_EQ(st.storageItems, int(c.lines.size()));
    EXPECT_TRUE(st.redraw);
    EXPECT_EQ(st.redrawChanges, 2); // off, then on again
    EXPECT_TRUE(NeedsPaintQ(list_));
}

// Widths: 7 pixels a character, +15 for all columns but the last; the space left in the 200-pixel
// client area goes to the last stop; stops in dialog units are pixels x 4 / 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, QListBoxStrings,
    testing::Values(
        // A: 14 + 15 = 29, B: 14, total 43, extra 157: stop 186 -> 93.
        StringsCase{"TwoColumns", {{"A1", "A2"}, {"B1", "B2"}}, {"A1\tB1", "A2\tB2"}, {93}, kListWidth},
        // 7 + 15 = 22, 14 + 15 = 29, 21: total 72, extra 128: stops 22 -> 11, 22 + 29 + 128 = 179 -> 89.
        StringsCase{"ThreeColumns", {{"a"}, {"bb"}, {"ccc"}}, {"a\tbb\tccc"}, {11, 89}, kListWidth},
        // One column: no stops; the column keeps its text width (no extra without a stop).
        StringsCase{"OneColumn", {{"abc", "d"}}, {"abc", "d"}, {}, 21},
        // Unequal columns: rows of the first; a shorter column gives empty cells, a longer one's
        // extra entries are left out. Widths 7 + 15, 7 + 15, 7: total 51, extra 149: stops 22 -> 11,
        // 44 + 149 = 193 -> 96.
        StringsCase{"UnequalColumns",
                    {{"a", "b"}, {"x"}, {"p", "q", "r"}},
                    {"a\tx\tp", "b\t\tq"},
                    {11, 96},
                    kListWidth},
        // Columns wider than the list box: no extra; the stops are the padded widths.
        StringsCase{"TooWide",
                    {{"0123456789012345"}, {"0123456789012345"}},
                    {"0123456789012345\t0123456789012345"},
                    {(16 * kCharWidth + 15) * 4 / 8},
                    16 * kCharWidth * 2 + 15}),
    [](const testing::TestParamInfo<StringsCase>& i) { return std::string(i.param.name); });

TEST_F(QListBoxTest, NoColumnsLeavesTheListBoxUntouched) {
    SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));
    ClearMessageTrace();
    QListBox(list_).SetStrings(aryptr<TAry<cstring>>());
    EXPECT_TRUE(GetMessageTrace().empty());
    EXPECT_EQ(Items(), (std::vector<std::string>{"old"}));
}

TEST_F(QListBoxTest, SetStringsReplacesTheContent) {
    SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));
    TAry<cstring> col = Column({"new"});
    QListBox(list_).SetStrings(aryptr<TAry<cstring>>(&col, 1));
    EXPECT_EQ(Items(), (std::vector<std::string>{"new"}));
}

struct TabCase {
    const char* name;
    int baseUnit;
    std::vector<int> given; // empty: SetTabStops(width) with `width`
    int width;
    std::vector<int> sent;
};

class QListBoxTabs : public QListBoxTest, public testing::WithParamInterface<TabCase> {};

TEST_P(QListBoxTabs, ConvertsPixelsToDialogUnits) {
    const TabCase& c = GetParam();
    SetDialogBaseUnits(c.baseUnit, 16);
    QListBox lb(list_);
    if (c.given.empty()) {
        lb.SetTabStops(c.width);
    } else {
        std::vector<int> stops = c.given;
        lb.SetTabStops(aryptr<int>(stops.data(), int(stops.size())));
    }
    EXPECT_EQ(GetListBoxState(list_).tabStops, c.sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, QListBoxTabs,
                         testing::Values(TabCase{"WidthTenBaseEight", 8, {}, 10, {5, 10, 15, 20, 25}},
                                         TabCase{"WidthSevenTruncates", 8, {}, 7, {3, 7, 10, 14, 17}},
                                         TabCase{"ListBaseSix", 6, {15, 30, 31}, 0, {10, 20, 20}}),
                         [](const testing::TestParamInfo<TabCase>& i) { return std::string(i.param.name); });

TEST_F(QListBoxTest, GetStringReadsRowsAndGivesEmptyForMissingOnes) {
    TAry<cstring> col = Column({"first", "second"});
    QListBox lb(list_);
    lb.SetStrings(aryptr<TAry<cstring>>(&col, 1));
    EXPECT_EQ(lb.GetString(1), "second");
    EXPECT_EQ(lb.GetString(0), "first");
    EXPECT_EQ(lb.GetString(2), "");
    EXPECT_EQ(lb.GetString(-1), "");
    EXPECT_EQ(QListBox(nullptr).GetString(0), "");
}

TEST_F(QListBoxTest, SelectionQueries) {
    QListBox lb(list_);
    EXPECT_EQ(lb.GetCurSel(), -1);
    EXPECT_FALSE(lb.AnythingSelectedQ()); // empty list box
    TAry<cstring> col = Column({"a", "b", "c"});
    lb.SetStrings(aryptr<TAry<cstring>>(&col, 1));
    EXPECT_FALSE(lb.AnythingSelectedQ());
    SendMessageA(list_, LB_SETSEL, TRUE, 2);
    EXPECT_TRUE(lb.AnythingSelectedQ());
    SendMessageA(list_, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(lb.GetCurSel(), 1);
    EXPECT_EQ(QListBox(nullptr).GetCurSel(), -1);
    EXPECT_FALSE(QListBox(nullptr).AnythingSelectedQ());
}

} // namespace
} // namespace zel
