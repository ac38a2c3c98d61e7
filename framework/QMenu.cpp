/*
 * Reads and edits Win32 menu items by position through MENUITEMINFOA records, and joins one menu
 * onto another. Calls that need an item's text go through ReadItem, which supplies a buffer;
 * single numeric fields go through ReadField and WriteField. Append builds on GetItem, taking each
 * source item as a record with its text and inserting it at the end of this menu.
 */
#include "framework/QMenu.h"

#include <cstring>

using zel::cstring;

namespace {

// The text buffer of the item reads.
constexpr int kItemTextChars = 1024;
constexpr UINT kItemMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE | MIIM_DATA;
constexpr UINT kNameMask = MIIM_TYPE | MIIM_DATA;
constexpr UINT kAppendPosition = 0xFFFFFFFFu;
// Both bits of the grayed and disabled states.
constexpr UINT kNotEnabled = MFS_GRAYED | MFS_DISABLED;

// Zeroed so that fields the platform does not fill read as 0 or null; cbSize must hold the
// record's size or the platform call fails.
MENUITEMINFOA Record(UINT mask) {
    MENUITEMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

// The item's record and text read with `mask` into a buffer of kItemTextChars.
bool ReadItem(HMENU menu, int pos, UINT mask, MENUITEMINFOA& info, cstring& name) {
    char text[kItemTextChars];
    text[0] = 0;
    info = Record(mask);
    info.dwTypeData = text;
    info.cch = kItemTextChars;
    bool ok = pos >= 0 && GetMenuItemInfoA(menu, UINT(pos), TRUE, &info) != FALSE;
    // Guarantees that strlen ends inside the buffer. With the zero written at the start, an item
    // without text gives the empty name.
    text[kItemTextChars - 1] = 0;
    name = ok ? cstring(text, std::strlen(text)) : cstring();
    info.dwTypeData = nullptr;
    return ok;
}

MENUITEMINFOA ReadField(HMENU menu, int pos, UINT mask) {
    MENUITEMINFOA info = Record(mask);
    // A failed call gets a fresh record, so callers see 0 and not a half-filled field.
    if (pos < 0 || !GetMenuItemInfoA(menu, UINT(pos), TRUE, &info)) info = Record(mask);
    return info;
}

void WriteField(HMENU menu, int pos, const MENUITEMINFOA& info) {
    if (pos >= 0) SetMenuItemInfoA(menu, UINT(pos), TRUE, &info);
}

bool SeparatorQ(UINT type) {
    return (type & MFT_SEPARATOR) != 0;
}

} // namespace

QMenuItemInfo QMenu::GetItem(int pos) const {
    QMenuItemInfo item;
    MENUITEMINFOA& info = item;
    ReadItem(menu, pos, kItemMask, info, item.name);
    return item;
}

cstring QMenu::GetItemName(int pos) const {
    MENUITEMINFOA info;
    cstring name;
    ReadItem(menu, pos, kNameMask, info, name);
    return name;
}

bool QMenu::SetItemName(int pos, const cstring& name) {
    if (pos < 0) return false;
    // The record wants a non-const text pointer, which the caller's const string cannot give,
    // hence the local copy.
    cstring text(name);
    MENUITEMINFOA info = Record(MIIM_TYPE);
    info.fType = MFT_STRING;
    info.dwTypeData = text.Chars();
    info.cch = UINT(text.Length());
    return SetMenuItemInfoA(menu, UINT(pos), TRUE, &info) != FALSE;
}

int QMenu::GetItemID(int pos) const {
    return int(ReadField(menu, pos, MIIM_ID).wID);
}

void QMenu::SetItemID(int pos, int id) {
    MENUITEMINFOA info = Record(MIIM_ID);
    info.wID = UINT(id);
    WriteField(menu, pos, info);
}

int QMenu::GetItemType(int pos) const {
    // MIIM_TYPE would also copy the text: give it no buffer.
    return int(ReadField(menu, pos, MIIM_TYPE).fType);
}

void QMenu::SetItemType(int pos, int type) {
    MENUITEMINFOA info = Record(MIIM_TYPE);
    info.fType = UINT(type);
    WriteField(menu, pos, info);
}

int QMenu::GetItemState(int pos) const {
    return int(ReadField(menu, pos, MIIM_STATE).fState);
}

void QMenu::SetItemState(int pos, int state) {
    MENUITEMINFOA info = Record(MIIM_STATE);
    info.fState = UINT(state);
    WriteField(menu, pos, info);
}

bool QMenu::EnabledQ(int pos) const {
    return (UINT(GetItemState(pos)) & kNotEnabled) == 0;
}

void QMenu::Append(const QMenu& other, bool separate) {
    // The count is taken once, before anything is inserted, so appending a menu to itself also
    // ends. A failed count is -1, which the test for n <= 0 covers.
    const int n = GetMenuItemCount(other.menu);
    if (!other.menu || n <= 0) return;
    const int own = GetMenuItemCount(menu);
    if (separate && own > 0 && !SeparatorQ(UINT(GetItemType(own - 1))) &&
        !SeparatorQ(UINT(other.GetItemType(0)))) {
        MENUITEMINFOA sep = Record(MIIM_TYPE);
        sep.fType = MFT_SEPARATOR;
        InsertMenuItemA(menu, kAppendPosition, TRUE, &sep);
    }
    for (int i = 0; i < n; ++i) {
        QMenuItemInfo item = other.GetItem(i);
        if (item.hSubMenu && !item.name.EmptyQ()) {
            InsertMenuA(menu, kAppendPosition, MF_BYPOSITION | MF_POPUP,
                        reinterpret_cast<UINT_PTR>(item.hSubMenu), item.name.c_str());
        } else {
            // The mask left from GetItem carries state, id, submenu and item data over. The text
            // pointer was cleared after the read, so it is set again, to the name that item holds
            // during the call.
            MENUITEMINFOA info = item;
            info.dwTypeData = item.name.Chars();
            info.cch = UINT(item.name.Length());
            InsertMenuItemA(menu, kAppendPosition, TRUE, &info);
        }
    }
}

// DestroyMenu also destroys submenus, including those Append has put into another menu. Clearing
// both fields makes a second call, such as the destructor's, do nothing.
void QAutoMenu::Dealloc() {
    if (menu && owned) DestroyMenu(menu);
    owned = false;
    menu = nullptr;
}
