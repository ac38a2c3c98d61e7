/*
 * Fills a Win32 list box with tab-separated rows, sets its tab stops and reads rows and selection
 * back. SetStrings measures the cells in pixels while it joins them into lines, turns the widths
 * into cumulative stops and then replaces the content. It and both SetTabStops overloads work in
 * pixels and hand over to SendTabStops, which converts to dialog units, so stops must not be
 * converted earlier.
 */
#include "framework/QListBox.h"

#include <vector>

using zel::aryptr;
using zel::cstring;
using zel::TAry;

namespace {

// Added to the width of every column but the last.
constexpr int kColumnPadding = 15;
// Tab stops are given to the list box in dialog template units: pixels x 4 / base unit.
constexpr int kDialogUnitsPerBase = 4;
constexpr int kTabStopsOfWidth = 5;
constexpr char kTab = '\t';

// The low word is the horizontal base unit. The division truncates: with a base of 8, 101 pixels
// give 404 / 8 = 50. A base of 0 would divide by zero, so the pixels then pass through unchanged.
int ToDialogUnits(int pixels) {
    int base = LOWORD(uintptr_t(GetDialogBaseUnits()));
    return base ? pixels * kDialogUnitsPerBase / base : pixels;
}

void SendTabStops(HWND lb, std::vector<int> stops) {
    for (int& s : stops)
        s = ToDialogUnits(s);
    SendMessageA(lb, LB_SETTABSTOPS, WPARAM(stops.size()), reinterpret_cast<LPARAM>(stops.data()));
}

int TextWidth(HDC dc, const cstring& text) {
    SIZE size{0, 0};
    if (!GetTextExtentPoint32A(dc, text.c_str(), text.Length(), &size)) return 0;
    return size.cx;
}

} // namespace

void QListBox::SetStrings(aryptr<TAry<cstring>> columns) {
    const int c = columns.Count();
    if (c == 0 || !IsWindow(hwnd)) return;
    const int r = columns[0].Count();

    // Lines and column widths.
    std::vector<int> widths(static_cast<std::size_t>(c), 0);
    std::vector<cstring> lines(static_cast<std::size_t>(r));
    for (int i = 0; i < r; ++i) {
        int room = 0;
        for (int k = 0; k < c; ++k)
            if (i < columns[k].Count()) room += columns[k][i].Length();
        lines[std::size_t(i)].Reserve(room + c - 1);
    }
    HWND parent = GetParent(hwnd);
    HDC dc = GetDC(parent);
    for (int k = 0; k < c; ++k) {
        const TAry<cstring>& column = columns[k];
        for (int i = 0; i < r; ++i) {
            cstring& line = lines[std::size_t(i)];
            // The tab goes in before the test for a missing cell, so the later columns keep their
            // own stops.
            if (k != 0) line << kTab;
            if (i >= column.Count()) continue; // a shorter column: an empty cell
            line << column[i];
            int w = TextWidth(dc, column[i]);
            if (w > widths[std::size_t(k)]) widths[std::size_t(k)] = w;
        }
    }
    ReleaseDC(parent, dc);

    // Tab stops: the end of each column but the last, the space left pushed onto the last stop.
    for (int k = 0; k + 1 < c; ++k)
        widths[std::size_t(k)] += kColumnPadding;
    int total = 0;
    for (int w : widths)
        total += w;
    RECT client{0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    const int extra = (client.right - client.left) - total;
    std::vector<int> stops(static_cast<std::size_t>(c - 1));
    // Measured widths 40, 60 and 30 are padded to 55, 75 and 30 by now, total 160. In a client
    // area 200 wide, extra is 40 and the stops 55 and 130 become 55 and 170.
    int end = 0;
    for (int k = 0; k + 1 < c; ++k)
        stops[std::size_t(k)] = end += widths[std::size_t(k)];
    // A single column has no stops, and back() on the empty vector would be undefined.
    if (c > 1 && extra >= 1) {
        stops.back() += extra;
        total += extra;
    }
    SendTabStops(hwnd, stops);

    // The content.
    int chars = 0;
    for (const cstring& line : lines)
        chars += line.Length();
    SendMessageA(hwnd, LB_SETCOLUMNWIDTH, WPARAM(total), 0);
    SendMessageA(hwnd, LB_RESETCONTENT, 0, 0);
    SendMessageA(hwnd, LB_INITSTORAGE, WPARAM(r), LPARAM(chars));
    // With redraw off the control does not repaint for each added row; the invalidation below has
    // the result painted once.
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    for (const cstring& line : lines)
        SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, &client, FALSE);
}

void QListBox::SetTabStops(int width) {
    std::vector<int> stops;
    for (int i = 1; i <= kTabStopsOfWidth; ++i)
        stops.push_back(i * width);
    SendTabStops(hwnd, stops);
}

void QListBox::SetTabStops(aryptr<int> stops) {
    SendTabStops(hwnd, std::vector<int>(stops.begin(), stops.end()));
}

cstring QListBox::GetString(int row) const {
    LRESULT length = SendMessageA(hwnd, LB_GETTEXTLEN, WPARAM(row), 0);
    if (length <= 0) return cstring();                    // LB_ERR: no such row
    std::vector<char> buffer(std::size_t(length) + 1, 0); // room for the terminating zero
    LRESULT got = SendMessageA(hwnd, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(buffer.data()));
    if (got <= 0) return cstring();
    // The two messages may disagree on the length, so the smaller count is taken, which stays
    // inside the buffer.
    return cstring(buffer.data(), std::size_t(got < length ? got : length));
}

int QListBox::GetCurSel() const {
    if (!IsWindow(hwnd)) return -1;
    return int(SendMessageA(hwnd, LB_GETCURSEL, 0, 0));
}

// Asks row by row because LB_GETCURSEL in a multiple-selection list box reports the focused row,
// selected or not.
bool QListBox::AnythingSelectedQ() const {
    int count = int(SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageA(hwnd, LB_GETSEL, WPARAM(i), 0) != 0) return true;
    return false;
}
