// Headless Win32 windows: creation, messages, geometry, painting, text metrics, the list box.
#include "platform/win/Windows.h"

#include "platform/win/Keys.h"
#include "platform/win/QWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One "message text" entry per logged message, in order of arrival. It is shared by all windows of
// the test class, and its address doubles as the creation parameter that asks LoggingProc to
// refuse.
std::vector<std::string> g_log;

// Logs the messages the tests care about, then passes everything to the default procedure. Reading
// the window text sends WM_GETTEXT back into this procedure; that message has no name here, so the
// recursion ends at once.
LRESULT LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    const char* name = m == WM_CREATE        ? "create"
                       : m == WM_SIZE        ? "size"
                       : m == WM_MOVE        ? "move"
                       : m == WM_DESTROY     ? "destroy"
                       : m == WM_NCDESTROY   ? "ncdestroy"
                       : m == WM_PAINT       ? "paint"
                       : m == WM_CONTEXTMENU ? "contextmenu"
                                             : nullptr;
    if (name) {
        char text[64] = "";
        GetWindowTextA(w, text, sizeof text);
        g_log.push_back(std::string(name) + " " + text);
    }
    // Answering -1 to WM_CREATE makes CreateWindowExA fail and return null.
    if (m == WM_CREATE && reinterpret_cast<const CREATESTRUCTA*>(lp)->lpCreateParams == &g_log)
        return -1; // refuse
    return DefWindowProcA(w, m, wp, lp);
}

// Registers the logging class before each test and removes it afterwards, so every test starts
// with an empty log and a fresh class.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &LoggingProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "TestWindowClass";
        RegisterClassA(&wc);
    }
    void TearDown() override { UnregisterClassA("TestWindowClass", nullptr); }
    HWND Make(const char* name, HWND parent, int x, int y, int w, int h) {
        // The class name is given in lower case although it was registered in mixed case: lookup
        // ignores case. A window gets WS_CHILD only when it has a parent.
        return CreateWindowExA(0, "testwindowclass", name, parent ? WS_CHILD : 0, x, y, w, h, parent, nullptr,
                               nullptr, nullptr);
    }
};

TEST_F(WindowsTest, CreationSendsCreateSizeMoveAndDestructionGoesParentFirst) {
    HWND top = Make("top", nullptr, 100, 50, 400, 300);
    ASSERT_NE(top, nullptr);
    HWND child = Make("child", top, 10, 20, 50, 60);
    // The messages are sent during creation, so all three for the parent are logged before the
    // child exists.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create top", "size top", "move top", "create child",
                                               "size child", "move child"}));
    EXPECT_EQ(GetParent(child), top);
    g_log.clear();
    EXPECT_TRUE(DestroyWindow(top));
    // WM_DESTROY runs from parent to child, WM_NCDESTROY from child to parent, so a parent's last
    // message comes after its children are gone.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"destroy top", "destroy child", "ncdestroy child", "ncdestroy top"}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(SendMessageA(child, WM_USER, 0, 0), 0); // a dead handle is refused, not followed
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The class exists here; it is the &g_log parameter that makes the procedure refuse the
    // window.
    EXPECT_EQ(CreateWindowExA(0, "TestWindowClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, &g_log),
              nullptr);
    WNDCLASSA again{};
    again.lpfnWndProc = &LoggingProc;
    again.lpszClassName = "TESTWINDOWCLASS";
    EXPECT_EQ(RegisterClassA(&again), 0); // names ignore case
}

TEST_F(WindowsTest, UserDataIsPointerSized) {
    HWND w = Make("w", nullptr, 0, 0, 10, 10);
    int anchor = 0;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&anchor));
    // The value is read back through GetWindowLongA, which must therefore return the whole pointer
    // and not just 32 bits.
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongA(w, GWL_USERDATA)), &anchor);
    DestroyWindow(w);
}

TEST_F(WindowsTest, CoordinatesFollowTheParents) {
    HWND top = Make("top", nullptr, 100, 50, 400, 300);
    HWND mid = Make("mid", top, 10, 20, 200, 200);
    HWND leaf = Make("leaf", mid, 5, 5, 30, 30);
    RECT r;
    ASSERT_TRUE(GetWindowRect(leaf, &r));
    // Positions add up along the parents: 100 + 10 + 5 = 115 across and 50 + 20 + 5 = 75 down. The
    // size of 30 then gives 145 and 105, with no border added.
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.top, 75);
    EXPECT_EQ(r.right, 145);
    EXPECT_EQ(r.bottom, 105);
    ASSERT_TRUE(GetClientRect(leaf, &r));
    // The client rectangle starts at 0, so its right edge is the width.
    EXPECT_EQ(r.right, 30);
    POINT p{1, 2};
    // The leaf's origin is (115, 75), so (1, 2) becomes (116, 77).
    ClientToScreen(leaf, &p);
    EXPECT_EQ(p.x, 116);
    EXPECT_EQ(p.y, 77);
    // The origin of mid is (110, 70), which turns (116, 77) into (6, 7).
    ScreenToClient(mid, &p);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 7);
    HWND above = Make("above", mid, 0, 0, 20, 20); // newest child: on top
    // Both children cover (6, 7) and the upper one wins; (25, 25) lies outside the 20 by 20
    // window, so the leaf answers. A point over no child gives the parent itself, and a point
    // outside the parent gives null.
    EXPECT_EQ(ChildWindowFromPoint(mid, POINT{6, 7}), above);
    EXPECT_EQ(ChildWindowFromPoint(mid, POINT{25, 25}), leaf);
    EXPECT_EQ(ChildWindowFromPoint(mid, POINT{150, 150}), mid);
    EXPECT_EQ(ChildWindowFromPoint(mid, POINT{-1, 0}), nullptr);
    g_log.clear();
    MoveWindow(leaf, 5, 5, 40, 40, TRUE);
    // The position did not change, so no move is sent.
    EXPECT_EQ(g_log, (std::vector<std::string>{"size leaf"}));
    DestroyWindow(top);
}

TEST_F(WindowsTest, TextPaintingAndContextMenus) {
    HWND top = Make("top", nullptr, 0, 0, 100, 100);
    HWND child = Make("child", top, 0, 0, 10, 10);
    EXPECT_TRUE(SetWindowTextA(child, "renamed"));
    char small[4];
    // Three letters and the terminator fill the buffer; the result counts only the letters.
    EXPECT_EQ(GetWindowTextA(child, small, sizeof small), 3);
    EXPECT_STREQ(small, "ren");
    EXPECT_EQ(GetWindowTextLengthA(child), 7);
    g_log.clear();
    SendMessageA(child, WM_CONTEXTMENU, WPARAM(child), MAKELPARAM(3, 4));
    // The default procedure hands an unhandled context menu on to the parent, so both windows log
    // it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"contextmenu renamed", "contextmenu top"}));

    EXPECT_TRUE(zel::NeedsPaintQ(child)); // new windows need painting
    g_log.clear();
    UpdateWindow(child);
    EXPECT_EQ(g_log, (std::vector<std::string>{"paint renamed"}));
    EXPECT_FALSE(zel::NeedsPaintQ(child));
    // Nothing is invalid any more, so no second paint is sent and the log keeps its one entry.
    UpdateWindow(child);
    EXPECT_EQ(g_log.size(), 1u);
    // A null rectangle invalidates the whole client area, which is why rcPaint is 10 wide below.
    InvalidateRect(child, nullptr, FALSE);
    EXPECT_TRUE(zel::NeedsPaintQ(child));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(child, &ps);
    ASSERT_NE(dc, nullptr);
    // BeginPaint itself clears the need to paint, before EndPaint is called.
    EXPECT_FALSE(zel::NeedsPaintQ(child));
    EXPECT_EQ(ps.rcPaint.right, 10);
    EXPECT_TRUE(EndPaint(child, &ps));
    EXPECT_FALSE(EndPaint(child, &ps)); // already ended
    DestroyWindow(top);
}

TEST_F(WindowsTest, QWndReadsAndWritesTheControlText) {
    HWND edit = Make("12.5", nullptr, 0, 0, 10, 10);
    zel::QWnd control(edit);
    EXPECT_EQ(control.GetText(), "12.5");
    // Longer than the first text, so GetText must follow the current length rather than an earlier
    // one.
    EXPECT_TRUE(control.SetText("a much longer text than before"));
    EXPECT_EQ(control.GetText(), "a much longer text than before");
    EXPECT_TRUE(control.SetText(""));
    EXPECT_EQ(control.GetText(), "");
    DestroyWindow(edit);
    EXPECT_FALSE(control.SetText("x")); // dead: refused
    // Reading a dead window gives an empty text instead of an error.
    EXPECT_EQ(control.GetText(), "");
    zel::QWnd none;
    EXPECT_TRUE(none.NullQ());
    EXPECT_FALSE(none.SetText("x"));
}

TEST_F(WindowsTest, MessageTraceRecordsWhatWasSent) {
    // The trace is shared by all windows, so it is emptied first to make the indices below count
    // from this window's creation.
    zel::ClearMessageTrace();
    HWND w = Make("w", nullptr, 0, 0, 10, 10);
    SendMessageA(w, WM_USER + 5, 7, 8);
    std::vector<zel::WinMessage> t;
    for (const zel::WinMessage& m : zel::GetMessageTrace())
        if (m.message != WM_GETTEXT) // the test's procedure reads the text of each window it logs
            t.push_back(m);
    // Creation accounts for three messages (create, size, move) and the explicit send is the
    // fourth.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].message, WM_CREATE);
    EXPECT_EQ(t[3].message, WM_USER + 5);
    EXPECT_EQ(t[3].wParam, 7u);
    EXPECT_EQ(t[3].lParam, 8);
    EXPECT_EQ(t[3].window, w);
    DestroyWindow(w);
}

TEST(WinGdi, FixedTextMetricsAndDialogUnits) {
    HDC dc = GetDC(nullptr);
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Hello", 5, &s));
    EXPECT_EQ(s.cx, 35);
    EXPECT_EQ(s.cy, 16);
    zel::SetTextMetrics(6, 12);
    GetTextExtentPoint32A(dc, "Hi", 2, &s);
    EXPECT_EQ(s.cx, 12);
    EXPECT_EQ(s.cy, 12);
    // The metrics are global and outlive the test, so the default 7 by 16 is put back.
    zel::SetTextMetrics(7, 16);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    // A device context can be released only once.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "x", 1, &s)); // released
    // Dialog units are 8 by 16 and separate from the 7-wide text metrics.
    EXPECT_EQ(LOWORD(uint32_t(GetDialogBaseUnits())), 8);
    EXPECT_EQ(HIWORD(uint32_t(GetDialogBaseUnits())), 16);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    // Each coordinate is packed into 16 bits and must be sign-extended on the way out; read as
    // unsigned, -3 would be 65533.
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-3, 9)), -3);
    EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-3, 9)), 9);
}

TEST(WinKeys, AsyncStateIsWhatWasSet) {
    EXPECT_EQ(GetAsyncKeyState('B'), 0);
    zel::SetKeyDown('B', true);
    EXPECT_LT(GetAsyncKeyState('B'), 0); // high bit: down
    EXPECT_EQ(GetAsyncKeyState('b'), 0); // 0x62 is another virtual key
    // Deliberately different from the defaults, so that the width of 14 below (2 × 7) proves the
    // reset restored them.
    zel::SetTextMetrics(3, 3);
    zel::ResetWinForTest();
    EXPECT_EQ(GetAsyncKeyState('B'), 0);
    EXPECT_TRUE(zel::GetMessageTrace().empty());
    HDC dc = GetDC(nullptr);
    SIZE s{};
    GetTextExtentPoint32A(dc, "ab", 2, &s);
    EXPECT_EQ(s.cx, 14);
    ReleaseDC(nullptr, dc);
    // Far beyond the range of virtual keys: answered as not pressed.
    EXPECT_EQ(GetAsyncKeyState(1000), 0);
}

TEST(WinListBox, StoresItemsSelectionAndSettings) {
    // The list box class is available without being registered by the test.
    HWND lb = CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(lb, nullptr);
    SendMessageA(lb, WM_SETREDRAW, FALSE, 0);
    EXPECT_EQ(SendMessageA(lb, LB_INITSTORAGE, 3, 64), 3);
    // LB_ADDSTRING answers the index of the new item, so the first is 0 and the second 1.
    EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Cut\tCtrl+X")), 0);
    EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Copy")), 1);
    int stops[2] = {40, 80};
    SendMessageA(lb, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    SendMessageA(lb, LB_SETCOLUMNWIDTH, 120, 0);
    SendMessageA(lb, WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 2);
    // The tab counts as one character: 3 + 1 + 6 = 10.
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 0, 0), 10);
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 5, 0), LB_ERR);
    char text[16];
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "Copy");
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessageA(lb, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 0, 0), 0);
    // Here wParam is the on/off flag and lParam the index, so this selects item 0; LB_SETCURSEL
    // takes its index in wParam.
    SendMessageA(lb, LB_SETSEL, TRUE, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 0, 0), 1);
    zel::ListBoxState st = zel::GetListBoxState(lb);
    EXPECT_EQ(st.tabStops, (std::vector<int>{40, 80}));
    EXPECT_EQ(st.columnWidth, 120);
    EXPECT_TRUE(st.redraw);
    // Switching redraw off and on again counts as two changes.
    EXPECT_EQ(st.redrawChanges, 2);
    EXPECT_EQ(st.storageItems, 3);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 0);
    // Clearing the items also clears the selection.
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    DestroyWindow(lb);
}

} // namespace
