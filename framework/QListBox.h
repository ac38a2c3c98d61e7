#pragma once
// QListBox: a thin wrapper of a Win32 list box that fills it with rows of tab-separated columns,
// each column as wide as its widest text.
//
// It holds the list box handle as its only field and owns nothing; copies are cheap. A null or
// dead handle makes every call do nothing and answer empty, -1 or false. Never throws. Thread of
// the list box only.

#include "platform/core/CString.h"
#include "platform/core/TAry.h"
#include "platform/win/Windows.h"

class QListBox {
public:
    QListBox() = default;
    QListBox(HWND listBox) : hwnd(listBox) {}
    operator HWND() const { return hwnd; }

    // Replaces the content: each array is one column and entry r of each column is the cell of row
    // r. The rows are those of the first column; a shorter column gives empty cells, the extra
    // entries of a longer one are left out. Column k ends at a tab stop placed after its widest
    // text plus 15 pixels; the space left in the client area goes to the last stop, so the last
    // column ends at the right edge. No columns: the list box is left untouched.
    void SetStrings(zel::aryptr<zel::TAry<zel::cstring>> columns);
    // Five tab stops at 1, 2, 3, 4 and 5 times `width` pixels.
    void SetTabStops(int width);
    // The given tab stops, in pixels.
    void SetTabStops(zel::aryptr<int> stops);
    // The text of a row; the empty text for a row that does not exist.
    zel::cstring GetString(int row) const;
    // The selected row, or -1 when none.
    int GetCurSel() const;
    // Whether any row is selected.
    bool AnythingSelectedQ() const;

    HWND hwnd = nullptr;
};
