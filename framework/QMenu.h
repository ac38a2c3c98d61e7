#pragma once
// QMenu: a thin wrapper of a Win32 menu that reads and changes its items by position (from 0) and
// appends one menu to another. QAutoMenu: a QMenu that may own its menu and then destroys it.
//
// A QMenu holds the menu handle as its only field and owns nothing. Calls on a null or dead menu,
// or on a position without an item, do nothing and answer 0, false or an empty record. Never
// throws. Thread of the menu only.

#include "platform/core/CString.h"
#include "platform/win/Menus.h"

// An item as GetMenuItemInfoA reported it, with its text. The record's text pointer is null (the
// buffer it was read into is gone); the text is in `name`.
struct QMenuItemInfo : MENUITEMINFOA {
    zel::cstring name;
};

class QMenu {
public:
    QMenu() = default;
    QMenu(HMENU m) : menu(m) {}
    operator HMENU() const { return menu; }

    // The item's type, state, id, submenu, item data and text (at most 1023 characters).
    QMenuItemInfo GetItem(int pos) const;
    zel::cstring GetItemName(int pos) const;
    // Makes the item a string item with this text; answers whether the platform call succeeded.
    bool SetItemName(int pos, const zel::cstring& name);
    int GetItemID(int pos) const;
    void SetItemID(int pos, int id);
    int GetItemType(int pos) const;
    void SetItemType(int pos, int type);
    int GetItemState(int pos) const;
    void SetItemState(int pos, int state);
    // True when the item is neither grayed nor disabled.
    bool EnabledQ(int pos) const;
    // Appends copies of the items of `other` (a null or empty menu adds nothing). With `separate`,
    // a separator goes between the two parts unless this menu is empty or either side already has
    // one there. Submenus are not copied: both menus then hold the same submenu.
    void Append(const QMenu& other, bool separate);

    HMENU menu = nullptr;
};

class QAutoMenu : public QMenu {
public:
    QAutoMenu() = default;
    QAutoMenu(HMENU m, bool own) : QMenu(m), owned(own) {}
    ~QAutoMenu() { Dealloc(); }
    QAutoMenu(const QAutoMenu&) = delete;
    QAutoMenu& operator=(const QAutoMenu&) = delete;

    // Destroys the menu when owned; then the object holds no menu and owns nothing.
    void Dealloc();

    bool owned = false;
};
