/*
 * Keeps menus as heap records whose addresses are the handles, with one set of live menus that is
 * consulted before a handle is followed. Insertions and edits first build a complete item, from a
 * MENUITEMINFOA or from MF_ flags, and only then store it, so a refused request leaves the menu
 * unchanged. Items refer to submenus by bare handle: a submenu destroyed on its own leaves a stale
 * handle in its parent, which later calls test against the live set. Nothing is locked.
 */
#include "platform/win/Menus.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Item {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    // Non-null makes this a popup item, which has no usable command id even if id is set.
    HMENU submenu = nullptr;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    HBITMAP bitmap = nullptr;
    ULONG_PTR data = 0;
    std::string text;
};

} // namespace

struct HMENU__ {
    bool popup;
    std::vector<Item> items;
};

namespace {

// Allocated once and never freed, so the set outlives static objects whose destructors may still
// destroy menus at exit.
std::set<HMENU>& Menus() {
    static std::set<HMENU>* m = new std::set<HMENU>;
    return *m;
}

bool Live(HMENU m) {
    return m && Menus().count(m) != 0;
}

// Index of the item, or -1.
int Find(HMENU m, UINT item, bool byPosition) {
    // The position is unsigned, so a caller's -1 arrives as a huge number and fails this test.
    if (byPosition) return item < m->items.size() ? int(item) : -1;
    // The first match wins when ids repeat; popup items are skipped and their submenus are not
    // searched.
    for (std::size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].id == item && !m->items[i].submenu) return int(i);
    return -1;
}

HMENU Make(bool popup) {
    HMENU m = new HMENU__{popup, {}};
    Menus().insert(m);
    return m;
}

// Testing each submenu just before recursing also covers one attached twice: the first visit
// destroys it and the second finds it dead.
void Destroy(HMENU m) {
    Menus().erase(m); // first: a menu that contains itself ends here
    for (Item& it : m->items)
        if (it.submenu && Live(it.submenu)) Destroy(it.submenu);
    delete m;
}

// Writes only the fields whose mask bits are set. It can answer false after some fields were
// already written, so callers pass a scratch item and drop it on failure.
bool ApplyInfo(Item& it, const MENUITEMINFOA& info) {
    if (info.fMask & MIIM_TYPE) {
        it.type = info.fType;
        // For a separator or bitmap dwTypeData is not read as text, and the item keeps the text it
        // had.
        if (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP))) it.text = info.dwTypeData ? info.dwTypeData : "";
    }
    if (info.fMask & MIIM_FTYPE) it.type = info.fType;
    if (info.fMask & MIIM_STRING) it.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_STATE) it.state = info.fState;
    if (info.fMask & MIIM_ID) it.id = info.wID;
    if (info.fMask & MIIM_SUBMENU) {
        // Null is accepted and detaches the current submenu without destroying it.
        if (info.hSubMenu && !Live(info.hSubMenu)) return false;
        it.submenu = info.hSubMenu;
    }
    if (info.fMask & MIIM_CHECKMARKS) {
        it.checked = info.hbmpChecked;
        it.unchecked = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_DATA) it.data = info.dwItemData;
    if (info.fMask & MIIM_BITMAP) it.bitmap = info.hbmpItem;
    return true;
}

// MF_POPUP decides how idOrSubmenu is read: as a menu handle, which must be live, or as a command
// id.
bool ItemFromFlags(Item& it, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    if (flags & MF_SEPARATOR) {
        it.type = MFT_SEPARATOR;
    } else {
        it.type = MFT_STRING;
        it.text = text ? text : "";
    }
    // Placement and type bits are dropped: flags 0x0409 (by position, checked, grayed) leave state
    // 0x0009.
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(idOrSubmenu);
        if (!Live(sub)) return false;
        it.submenu = sub;
    } else {
        it.id = UINT(idOrSubmenu);
    }
    return true;
}

} // namespace

HMENU CreateMenu() {
    return Make(false);
}

HMENU CreatePopupMenu() {
    return Make(true);
}

BOOL DestroyMenu(HMENU menu) {
    if (!Live(menu)) return FALSE;
    Destroy(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return Live(menu) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu) {
    return Live(menu) ? int(menu->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
    if (!Live(menu) || position < 0 || std::size_t(position) >= menu->items.size()) return nullptr;
    HMENU sub = menu->items[std::size_t(position)].submenu;
    // The submenu may have been destroyed since it was attached, so a stale handle answers null.
    return Live(sub) ? sub : nullptr;
}

UINT GetMenuItemID(HMENU menu, int position) {
    if (!Live(menu) || position < 0 || std::size_t(position) >= menu->items.size()) return kNoMenuItem;
    const Item& it = menu->items[std::size_t(position)];
    return it.submenu ? kNoMenuItem : it.id;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
    if (!Live(menu) || !info || info->cbSize != sizeof(MENUITEMINFOA)) return FALSE;
    int i = Find(menu, item, byPosition != FALSE);
    if (i < 0) return FALSE;
    const Item& it = menu->items[std::size_t(i)];
    UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
    if (mask & MIIM_STATE) info->fState = it.state;
    if (mask & MIIM_ID) info->wID = it.id;
    if (mask & MIIM_SUBMENU) info->hSubMenu = Live(it.submenu) ? it.submenu : nullptr;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it.checked;
        info->hbmpUnchecked = it.unchecked;
    }
    if (mask & MIIM_DATA) info->dwItemData = it.data;
    if (mask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
    // MIIM_STRING asks for the text whatever the type; MIIM_TYPE alone gives it only for string
    // items.
    bool wantsText =
        (mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(it.type & (MFT_SEPARATOR | MFT_BITMAP)));
    if (wantsText) {
        // The length excludes the terminating zero, so a caller allocates cch + 1 characters and
        // passes that as cch next time.
        if (!info->dwTypeData || info->cch == 0) {
            info->cch = UINT(it.text.size()); // the length asked for
        } else {
            // On input cch includes the zero: "Options" with cch 5 copies "Opti" and sets cch to
            // 4. It is at least 1 here, so the subtraction cannot wrap.
            std::size_t n = it.text.size() < info->cch - 1 ? it.text.size() : info->cch - 1;
            std::memcpy(info->dwTypeData, it.text.data(), n);
            info->dwTypeData[n] = 0;
            info->cch = UINT(n);
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
    if (!Live(menu) || !info || info->cbSize != sizeof(MENUITEMINFOA)) return FALSE;
    int i = Find(menu, item, byPosition != FALSE);
    if (i < 0) return FALSE;
    // Edited as a copy, so a dead submenu handle leaves the stored item untouched.
    Item changed = menu->items[std::size_t(i)];
    if (!ApplyInfo(changed, *info)) return FALSE;
    menu->items[std::size_t(i)] = changed;
    return TRUE;
}

namespace {

BOOL InsertAt(HMENU menu, UINT item, bool byPosition, const Item& it) {
    std::size_t at;
    if (byPosition) {
        // Any position past the end is clamped to the end; AppendMenuA depends on this.
        at = item < menu->items.size() ? item : menu->items.size();
    } else {
        int i = Find(menu, item, false);
        // There is no such clamping by command id: an unknown id inserts nothing.
        if (i < 0) return FALSE;
        at = std::size_t(i);
    }
    menu->items.insert(menu->items.begin() + long(at), it);
    return TRUE;
}

} // namespace

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
    if (!Live(menu) || !info || info->cbSize != sizeof(MENUITEMINFOA)) return FALSE;
    Item it;
    if (!ApplyInfo(it, *info)) return FALSE;
    return InsertAt(menu, item, byPosition != FALSE, it);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    if (!Live(menu)) return FALSE;
    Item it;
    if (!ItemFromFlags(it, flags, idOrSubmenu, text)) return FALSE;
    return InsertAt(menu, position, (flags & MF_BYPOSITION) != 0, it);
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    // MF_BYPOSITION is forced because kNoMenuItem would otherwise be searched for as a command id.
    return InsertMenuA(menu, kNoMenuItem, flags | MF_BYPOSITION, idOrSubmenu, text);
}

namespace {

// Takes the item out of a live menu; false when there is no such item. `submenu` receives the
// item's submenu, which lives on.
bool TakeItem(HMENU menu, UINT item, UINT flags, HMENU& submenu) {
    if (!Live(menu)) return false;
    int i = Find(menu, item, (flags & MF_BYPOSITION) != 0);
    if (i < 0) return false;
    // Saved before the erase destroys the item, since DeleteMenu still needs the handle.
    submenu = menu->items[std::size_t(i)].submenu;
    menu->items.erase(menu->items.begin() + i);
    return true;
}

} // namespace

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
    HMENU submenu = nullptr;
    return TakeItem(menu, item, flags, submenu) ? TRUE : FALSE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    HMENU submenu = nullptr;
    if (!TakeItem(menu, item, flags, submenu)) return FALSE;
    // Covers both an item without a submenu and one whose submenu was destroyed earlier.
    if (Live(submenu)) Destroy(submenu);
    return TRUE;
}

namespace zel {
int LiveMenuCount() {
    return int(Menus().size());
}
} // namespace zel
