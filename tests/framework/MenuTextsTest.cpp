// Menu and accelerator texts: accelerator suffixes of menu items and tooltips, escaping and cleaning
// menu texts, and rewriting a module's menu with the registry's local ids.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/MenuTexts.h"
#include "framework/QMenu.h"
#include "tests/framework/CommandTestSupport.h"

namespace zel {
namespace {

// Checks how menu and tooltip texts are built from command records and cleaned back into plain
// names. The text helpers change a cstring in place, so the tests build a text, pass it in and
// compare the same object afterwards. The accelerator tests use free-standing records, while the
// last test registers commands, runs a real popup menu through PrepareMenuForDisplay and reads the
// items back by position. That test ties the parts together: an item's id leads to a record, the
// record supplies the suffix and the new id, and that id must lead back to the record.
constexpr uint16_t kCtrlKey = FVIRTKEY | FCONTROL;
constexpr uint16_t kVkF1 = 0x70;

// The order of the list is kept, which matters because a menu item shows just the first
// accelerator while a tooltip shows them in sequence.
CmdInfo WithAccels(std::vector<CmdAccel> accels) {
    CmdInfo info;
    for (const CmdAccel& a : accels)
        info.accels.Add(a);
    return info;
}

TEST(MenuAccelTest, AppendsTheFirstAccelerator) {
    CmdInfo info = WithAccels({{'O', kCtrlKey}, {kVkF1, FVIRTKEY}});
    cstring text("&Open");
    AppendMenuAccel(&info, text);
    EXPECT_EQ(text, "&Open\tCtrl+O");
}

TEST(MenuAccelTest, TooltipListsAllAccelerators) {
    CmdInfo info = WithAccels({{'O', kCtrlKey}, {kVkF1, FVIRTKEY}});
    cstring text("Open");
    AppendToolTipAccel(&info, text);
    EXPECT_EQ(text, "Open (Ctrl+O, F1)");
    cstring empty;
    AppendToolTipAccel(&info, empty);
    EXPECT_EQ(empty, "(Ctrl+O, F1)"); // no leading blank
}

TEST(MenuAccelTest, NullRecordOrNoAcceleratorLeavesTheText) {
    CmdInfo none;
    // A null record and a record with an empty list must behave alike, so both go through the same
    // checks.
    for (CmdInfo* info : {static_cast<CmdInfo*>(nullptr), &none}) {
        cstring menu("Open"), tip("Open");
        AppendMenuAccel(info, menu);
        AppendToolTipAccel(info, tip);
        EXPECT_EQ(menu, "Open");
        EXPECT_EQ(tip, "Open");
    }
}

TEST(EscapeMenuCharsTest, DoublesAmpersands) {
    cstring a("R&D && more&");
    EscapeMenuChars(a);
    // Ampersands are doubled one by one, without treating an existing pair as already escaped: the
    // four in the input become eight, and the pair in the middle becomes four.
    EXPECT_EQ(a, "R&&D &&&& more&&");
    cstring plain("Plain");
    // Taken before the call, so that the comparison below also catches a rewrite that yields equal
    // text in a new buffer.
    const char* before = plain.c_str();
    EscapeMenuChars(plain);
    EXPECT_EQ(plain, "Plain");
    EXPECT_EQ(plain.c_str(), before); // untouched: the same storage
}

struct CleanCase {
    const char* name;
    const char* in;
    const char* out;
};

class CleanCmdNameTest : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanCmdNameTest, MakesAPlainCommandName) {
    cstring text(GetParam().in);
    CleanCmdName(text);
    EXPECT_EQ(text, GetParam().out);
}

// In the ampersand cases one character goes from each run: a single one vanishes, two leave one
// and three leave two. The name field becomes part of the test name, so it must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanCmdNameTest,
    testing::Values(CleanCase{"OpenDots", "&Open...", "Open"}, CleanCase{"SaveAs", "Save &As...", "Save As"},
                    CleanCase{"DoubleAmp", "R&&D", "R&D"}, CleanCase{"TripleAmp", "&&&", "&&"},
                    CleanCase{"TrailingAmp", "Exit&", "Exit"},
                    // the tab goes, what followed it stays
                    CleanCase{"TabInside", "Save\tF2", "SaveF2"}, CleanCase{"LineEnds", "A\r\nB", "AB"},
                    CleanCase{"TrailingBlanksAndDots", "Find . . ", "Find"},
                    CleanCase{"HighCharStopsTheScan", "Caf\xE9 .", "Caf\xE9"},
                    CleanCase{"HighCharKept", "x\xA0", "x\xA0"}, CleanCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<CleanCase>& i) { return std::string(i.param.name); });

class PrepareMenuTest : public test::CommandTest {};

TEST_F(PrepareMenuTest, RewritesCommandItemsAndRecursesIntoSubmenus) {
    constexpr int kModule = 5;
    CmdNames* names = GetCmdNames();
    // The registry id carries the module in the high word and the module's own item id in the low
    // word: module 5 and item 7 give 0x50007. The menu below holds just the 7, so the module has
    // to be passed along with it.
    CmdInfo* cut = names->AddCommand((kModule << 16) | 7, "Cut");
    cut->accels.Add(CmdAccel{'X', kCtrlKey});
    CmdInfo* paste = names->AddCommand((kModule << 16) | 8, "Paste");
    paste->accels.Add(CmdAccel{'V', kCtrlKey});
    CmdInfo* copy = names->AddCommand((kModule << 16) | 10, "Copy");
    names->AddCommand((kModule << 16) | 11, "Plain");

    // The submenu has to exist first, because its handle is what the popup item stores.
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 10, "Copy");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 7, "Cu&t");
    AppendMenuA(menu, MF_STRING, 8, "Paste\tShift+Ins");
    AppendMenuA(menu, MF_STRING, 9, "Unknown");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Edit");
    // Placed after the popup so that the test also shows the walk going on once the submenu is
    // done.
    AppendMenuA(menu, MF_STRING, 11, "Plain");

    PrepareMenuForDisplay(kModule, menu);
    QMenu m(menu), s(sub);
    EXPECT_EQ(m.GetItemName(0), "Cu&t\tCtrl+X");
    EXPECT_EQ(m.GetItemID(0), names->GetLocalID(cut));
    EXPECT_EQ(m.GetItemName(1), "Paste\tShift+Ins"); // a tab already: the text stays
    EXPECT_EQ(m.GetItemID(1), names->GetLocalID(paste));
    EXPECT_EQ(m.GetItemName(2), "Unknown"); // no record: unchanged
    EXPECT_EQ(m.GetItemID(2), 9);
    EXPECT_EQ(m.GetItemName(3), "Edit");
    EXPECT_EQ(s.GetItemName(0), "Copy"); // no accelerator: text kept, id replaced
    EXPECT_EQ(s.GetItemID(0), names->GetLocalID(copy));
    EXPECT_EQ(m.GetItemName(4), "Plain");
    EXPECT_NE(m.GetItemID(4), 11);
    // The registry finds the commands again under their local ids.
    EXPECT_EQ(names->Find(m.GetItemID(0)), cut);
    EXPECT_EQ(names->Find(s.GetItemID(0)), copy);
    // Destroying a menu also destroys its submenus, so sub needs no call of its own.
    DestroyMenu(menu);
}

} // namespace
} // namespace zel
