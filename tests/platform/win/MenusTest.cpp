// Headless Win32 menus.
#include "platform/win/Menus.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Zeroes every field first, so a test sets only what its mask names. The size must be filled in
// because the menu calls check it.
MENUITEMINFOA Info(UINT mask) {
    MENUITEMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

TEST(WinMenus, ItemsByPositionWithMasksAndTextSizes) {
    // The test compares against the count at its start, so menus left alive elsewhere do not
    // matter.
    int before = zel::LiveMenuCount();
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 100, "&Cut\tCtrl+X"));
    ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
    // The position kNoMenuItem means the end: the popup lands at 2 and moves to 3 once "Paste" is
    // inserted before it.
    ASSERT_TRUE(
        InsertMenuA(menu, kNoMenuItem, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
    // With MIIM_TYPE and fType left at 0 the item is a string, so dwTypeData is read as its text.
    MENUITEMINFOA add = Info(MIIM_ID | MIIM_TYPE | MIIM_STATE | MIIM_DATA);
    add.wID = 7;
    add.fState = MFS_GRAYED;
    add.dwItemData = 42;
    char name[] = "Paste";
    add.dwTypeData = name;
    // TRUE makes the 1 a position, giving the order Cut, Paste, separator, More.
    ASSERT_TRUE(InsertMenuItemA(menu, 1, TRUE, &add));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 100u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 7u);
    // An item that opens a submenu has no command id to answer.
    EXPECT_EQ(GetMenuItemID(menu, 3), kNoMenuItem);
    EXPECT_EQ(GetSubMenu(menu, 3), sub);

    MENUITEMINFOA get = Info(MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE | MIIM_DATA); // 0x37
    ASSERT_TRUE(GetMenuItemInfoA(menu, 1, TRUE, &get));
    EXPECT_EQ(get.wID, 7u);
    EXPECT_EQ(get.fState, MFS_GRAYED);
    EXPECT_EQ(get.dwItemData, 42u);
    EXPECT_EQ(get.cch, 5u); // no buffer: the length
    char buffer[4];
    get.dwTypeData = buffer;
    // cch goes in as the buffer's size and comes back as the text length, so it must be set again
    // before each call. Four bytes hold three letters and the terminator.
    get.cch = sizeof buffer;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 1, TRUE, &get));
    EXPECT_STREQ(buffer, "Pas");
    EXPECT_EQ(get.cch, 3u);
    MENUITEMINFOA sep = Info(MIIM_TYPE);
    ASSERT_TRUE(GetMenuItemInfoA(menu, 2, TRUE, &sep));
    EXPECT_EQ(sep.fType, MFT_SEPARATOR);

    // Only the text and state are in the mask, so the item's id stays 100.
    MENUITEMINFOA rename = Info(MIIM_STRING | MIIM_STATE);
    char copy[] = "Copy";
    rename.dwTypeData = copy;
    rename.fState = MFS_CHECKED;
    ASSERT_TRUE(SetMenuItemInfoA(menu, 100, FALSE, &rename)); // by command id
    char out[16];
    MENUITEMINFOA text = Info(MIIM_STRING | MIIM_STATE);
    text.dwTypeData = out;
    text.cch = sizeof out;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &text));
    EXPECT_STREQ(out, "Copy");
    EXPECT_EQ(text.fState, MFS_CHECKED);

    MENUITEMINFOA wrongSize = Info(MIIM_ID);
    wrongSize.cbSize = 44; // a 32-bit layout: refused, never misread
    EXPECT_FALSE(GetMenuItemInfoA(menu, 0, TRUE, &wrongSize));
    // Only positions 0 to 3 exist.
    EXPECT_FALSE(GetMenuItemInfoA(menu, 9, TRUE, &get));

    // Two menus were created here, and destroying the parent must take both off the count.
    EXPECT_EQ(zel::LiveMenuCount(), before + 2);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub)); // destroyed with its parent
    EXPECT_EQ(zel::LiveMenuCount(), before);
    // A dead handle answers -1, which differs from the 0 of an empty menu.
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST(WinMenus, SharedSubmenuDiesWithTheFirstParentAndRemoveKeepsIt) {
    HMENU a = CreateMenu(), b = CreateMenu(), shared = CreatePopupMenu();
    AppendMenuA(a, MF_POPUP, reinterpret_cast<UINT_PTR>(shared), "Shared");
    AppendMenuA(b, MF_POPUP, reinterpret_cast<UINT_PTR>(shared), "Shared");
    // Destroying one parent destroys the submenu even though the other parent still lists it.
    DestroyMenu(a);
    EXPECT_FALSE(IsMenu(shared));
    EXPECT_EQ(GetSubMenu(b, 0), nullptr); // detectable, not a dangling handle
    DestroyMenu(b);

    HMENU parent = CreateMenu(), kept = CreatePopupMenu(), gone = CreatePopupMenu();
    AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(kept), "Kept");
    AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(gone), "Gone");
    // RemoveMenu only detaches the submenu, which stays alive. "Gone" then moves to position 0,
    // where the next call finds it.
    EXPECT_TRUE(RemoveMenu(parent, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(kept));
    // DeleteMenu destroys the submenu along with its item.
    EXPECT_TRUE(DeleteMenu(parent, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(gone));
    EXPECT_EQ(GetMenuItemCount(parent), 0);
    // A destroyed menu cannot be attached again.
    EXPECT_FALSE(AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(gone), "Dead"));
    EXPECT_FALSE(RemoveMenu(parent, 0, MF_BYPOSITION)); // no such item
    EXPECT_FALSE(DeleteMenu(parent, 0, MF_BYPOSITION));
    DestroyMenu(parent);
    EXPECT_FALSE(RemoveMenu(parent, 0, MF_BYPOSITION)); // a dead menu is refused
    // Having been detached, this menu survived its old parent and is still usable.
    AppendMenuA(kept, MF_STRING, 5, "Five");
    // Flags of 0 select by command id, and no item has id 6.
    EXPECT_FALSE(DeleteMenu(kept, 6, 0));
    EXPECT_TRUE(DeleteMenu(kept, 5, 0)); // by command id
    EXPECT_EQ(GetMenuItemCount(kept), 0);
    DestroyMenu(kept);
}

} // namespace
