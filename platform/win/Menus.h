#pragma once
// Win32 menus, headless: in-process menus of items {type, state, id, submenu, item data, check
// bitmaps, text}.
//
// Implemented: CreateMenu, CreatePopupMenu, DestroyMenu (with every submenu, as Win32 does; the
// handles die with them), IsMenu, GetMenuItemCount, GetSubMenu, GetMenuItemID, GetMenuItemInfoA and
// SetMenuItemInfoA (honouring the mask bits and the text buffer size cch), InsertMenuItemA,
// InsertMenuA and AppendMenuA (string, separator and popup items), RemoveMenu (the submenu lives
// on), DeleteMenu (the submenu is destroyed). Items are addressed by position or, without
// MF_BYPOSITION, by command id in this menu only. A null or dead menu handle is refused (FALSE,
// -1 or null), never followed. MENUITEMINFOA.cbSize must be sizeof(MENUITEMINFOA).
// Left out: bitmaps beyond keeping their handles, owner drawing, menu bars of windows, tracking.
// User-interface thread only.

#include "platform/win/WinTypes.h"
#include "platform/win/Windows.h"

struct HBITMAP__;
typedef HBITMAP__* HBITMAP;

struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};

inline constexpr UINT MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_CHECKMARKS = 0x0008,
                      MIIM_TYPE = 0x0010, MIIM_DATA = 0x0020, MIIM_STRING = 0x0040, MIIM_BITMAP = 0x0080,
                      MIIM_FTYPE = 0x0100;
inline constexpr UINT MFT_STRING = 0x0000, MFT_BITMAP = 0x0004, MFT_SEPARATOR = 0x0800;
inline constexpr UINT MFS_ENABLED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003, MFS_CHECKED = 0x0008;
inline constexpr UINT MF_BYCOMMAND = 0x0000, MF_STRING = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002,
                      MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
// What GetMenuItemID answers for a popup item or a bad position; as an insertion position: the end.
inline constexpr UINT kNoMenuItem = 0xFFFFFFFFu;
// The item's command id; kNoMenuItem for a popup item or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
// Inserts before `item` (by position: kNoMenuItem or past the end appends).
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);

namespace zel {
// Menus alive now (for tests that check that menus are destroyed).
int LiveMenuCount();
} // namespace zel
