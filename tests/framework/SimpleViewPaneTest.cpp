// View panes: opening the window in the view's display, activation by a press, routing to the view's
// input tool, unusing tools, destruction leaving the view, the pane key and the pane-mask texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CmdNames.h"
#include "framework/HostRegistries.h"
#include "framework/InputTool.h"
#include "framework/PaneMask.h"
#include "framework/SimpleViewPane.h"
#include "framework/ViewPrefs.h"
#include "platform/host/HostView.h"
#include "platform/renderers/QWindow.h"
#include "platform/win/Windows.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

HWND MakeParent() {
    // A static initializer runs once per process, so the class is registered a single time
    // although each fixture, and one test body, asks for a parent window.
    static bool done = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &ParentProc;
        wc.lpszClassName = "SimpleViewPaneTestParent";
        return RegisterClassA(&wc) != 0;
    }();
    (void)done;
    return CreateWindowExA(0, "SimpleViewPaneTestParent", "", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
}

// The pane is a fixture member or a local variable, so reference counting must not delete it:
// AddRef and Release answer a constant. Context menu points are recorded for the tests to compare.
class TestPane final : public SimpleViewPane {
public:
    explicit TestPane(const TRect<int>& r) : SimpleViewPane(r) {}
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int GetCmdID() override { return 0; }
    void OnContextMenu(IPoint at) override { menus.push_back(at); }
    std::vector<IPoint> menus;
};

// Also lives on the stack, hence the constant reference counts. The counters tell whether a press
// or drag reached the tool through the pane.
class CountingTool final : public InputTool {
public:
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    void MouseDown(IPoint) override { ++downs; }
    void MouseDrag(IPoint, IPoint, IPoint) override { ++drags; }
    int downs = 0;
    int drags = 0;
};

class RedrawCounter final : public QRedrawHandler {
public:
    void Redraw(QWindow*) override { ++count; }
    int count = 0;
};

class SimpleViewPaneTest : public testing::Test {
protected:
    // pane_ is declared last and is therefore destroyed first, while the view and the redraw
    // handler that it was given still exist.
    SimpleViewPaneTest() : parent_(MakeParent()), pane_(TRect<int>(10, 20, 110, 120)) {
        view_.SetViewPrefs(&prefs_);
        // The pane's window is opened inside the view's display, which needs a parent for it.
        // Without one no window is made, as a later test shows.
        view_.Display().SetParentWindow(parent_);
    }
    ~SimpleViewPaneTest() override {
        // Closing takes the pane out of the view and its display while its window still exists.
        // Only then does the parent go.
        pane_.Close();
        DestroyWindow(parent_);
    }
    void Open(bool mouse = true) {
        pane_.CreateViewPane(&view_, &redraw_, mouse);
        // Dropping what was recorded during creation lets the tests count just the changes that
        // their own messages cause.
        view_.ClearRecords();
    }
    void Press(IPoint at) {
        // SendMessage calls the window procedure directly and returns when it is done, so results
        // can be checked on the next line. The point is packed in client coordinates, x in the low
        // word and y in the high word.
        SendMessageA(winval(pane_.GetWindow()), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }
    void Release(IPoint at) {
        SendMessageA(winval(pane_.GetWindow()), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    size_t PaneChanges() const {
        size_t n = 0;
        // Counts masks equal to VIEW_PANE, so a change reported together with other bits would not
        // be counted.
        for (ViewMask m : view_.ViewChanges())
            n += m == VIEW_PANE ? 1 : 0;
        return n;
    }

    HWND parent_;
    ViewPrefs prefs_;
    host::HostView view_;
    RedrawCounter redraw_;
    TestPane pane_;
};

TEST_F(SimpleViewPaneTest, CreateOpensTheWindowInTheDisplayAndAddsThePane) {
    pane_.CreateViewPane(&view_, &redraw_, true);
    ASSERT_NE(pane_.GetWindow(), nullptr);
    EXPECT_EQ(pane_.GetWindow()->GetRendererID(), prefs_.rendererID);
    EXPECT_EQ(GetParent(winval(pane_.GetWindow())), parent_);
    ASSERT_EQ(view_.Display().Windows().size(), 1u);
    EXPECT_EQ(view_.Display().Windows()[0].window, winval(pane_.GetWindow()));
    EXPECT_EQ(view_.Display().Windows()[0].rect, TRect<int>(10, 20, 110, 120));
    EXPECT_EQ(view_.Panes(), std::vector<ViewPane*>{&pane_});
    // Sending WM_PAINT makes the redraw happen now, without the window having to be visible or
    // invalid.
    SendMessageA(winval(pane_.GetWindow()), WM_PAINT, 0, 0);
    EXPECT_EQ(redraw_.count, 1);
    // WM_CONTEXTMENU carries screen coordinates while the pane is told client coordinates.
    // Starting from (5, 6), mapping to the screen and expecting (5, 6) back checks that conversion
    // wherever the window happens to be.
    POINT screen{5, 6};
    ClientToScreen(winval(pane_.GetWindow()), &screen);
    SendMessageA(winval(pane_.GetWindow()), WM_CONTEXTMENU, 0, MAKELPARAM(screen.x, screen.y));
    ASSERT_EQ(pane_.menus.size(), 1u);
    EXPECT_EQ(pane_.menus[0], IPoint(5, 6));
}

TEST_F(SimpleViewPaneTest, PressActivatesOnceAndNotInTheActivePane) {
    Open();
    CountingTool tool;
    view_.SetInputTool(&tool);
    // The press that activates the pane is not swallowed: the same message adds one VIEW_PANE
    // change and reaches the tool as its first press.
    Press(IPoint(3, 4));
    EXPECT_EQ(view_.GetActivePane(), &pane_);
    EXPECT_EQ(PaneChanges(), 1u);
    EXPECT_EQ(tool.downs, 1);
    SendMessageA(winval(pane_.GetWindow()), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 9));
    EXPECT_EQ(tool.drags, 1);
    // The drag must end before the next press. That press finds the pane already active, so the
    // change count stays at 1 while the tool's count rises to 2.
    Release(IPoint(8, 9));
    Press(IPoint(3, 4));
    EXPECT_EQ(PaneChanges(), 1u);
    EXPECT_EQ(tool.downs, 2);
}

TEST_F(SimpleViewPaneTest, NoInputToolGivesANullHandler) {
    Open();
    EXPECT_EQ(pane_.ChooseMouseHandler(IPoint(1, 1), false), nullptr);
    Press(IPoint(1, 1));
    EXPECT_EQ(pane_.Dispatcher().GetMouseHandler(), nullptr);
    // This pane was never given to a view, so choosing a handler and activating must both cope
    // with having none.
    TestPane loose(TRect<int>(0, 0, 1, 1));
    EXPECT_EQ(loose.ChooseMouseHandler(IPoint(1, 1), true), nullptr);
    loose.ActivateViewPane(); // not attached: nothing
}

TEST_F(SimpleViewPaneTest, UnusingTheCurrentToolClearsTheHandlerAndOthersLeaveIt) {
    Open();
    CountingTool tool, other;
    view_.SetInputTool(&tool);
    Press(IPoint(1, 1));
    // Releasing the button does not clear the handler, so the dispatcher still refers to the tool.
    // That is why UnuseInputTools has to clear it before a tool goes away.
    Release(IPoint(1, 1));
    ASSERT_EQ(pane_.Dispatcher().GetMouseHandler(), &tool);
    InputTool* others[] = {&other};
    pane_.UnuseInputTools(aryptr<InputTool*>(others, 1));
    EXPECT_EQ(pane_.Dispatcher().GetMouseHandler(), &tool);
    // The current tool stands second here, so looking at just the first entry of the list would
    // miss it.
    InputTool* both[] = {&other, &tool};
    pane_.UnuseInputTools(aryptr<InputTool*>(both, 2));
    EXPECT_EQ(pane_.Dispatcher().GetMouseHandler(), nullptr);
}

TEST_F(SimpleViewPaneTest, CreatingTwiceKeepsOneWindowAndDestroyLeavesNoViewHoldingThePane) {
    pane_.CreateViewPane(&view_, nullptr, true);
    QWindow* first = pane_.GetWindow();
    // A second call keeps the window but adds the pane to the view again, giving two entries for
    // one window. Close must then remove both, or the view would keep a pointer to a closed pane.
    pane_.CreateViewPane(&view_, nullptr, true);
    EXPECT_EQ(pane_.GetWindow(), first);
    EXPECT_EQ(view_.Panes().size(), 2u);
    EXPECT_EQ(view_.Display().Windows().size(), 1u);
    pane_.Close();
    EXPECT_EQ(pane_.GetWindow(), nullptr);
    EXPECT_EQ(pane_.GetView(), nullptr);
    EXPECT_TRUE(view_.Panes().empty());
    EXPECT_TRUE(view_.Display().Windows().empty());
}

TEST_F(SimpleViewPaneTest, DestroyingTheWindowFromOutsideDetachesThePane) {
    Open();
    // Destroying a parent destroys its child windows, so the pane learns of it from its own window
    // and not through Close.
    DestroyWindow(parent_); // takes the pane window with it
    EXPECT_EQ(pane_.GetWindow(), nullptr);
    EXPECT_TRUE(view_.Panes().empty());
    // The fixture's destructor destroys parent_, so it is given a live window again.
    parent_ = MakeParent();
}

TEST_F(SimpleViewPaneTest, NullViewOrNoWindowLeavesNothingCalled) {
    pane_.CreateViewPane(nullptr, nullptr, true);
    EXPECT_EQ(pane_.GetWindow(), nullptr);
    EXPECT_TRUE(view_.Calls().empty());
    view_.Display().SetParentWindow(nullptr); // wopen yields no window
    pane_.CreateViewPane(&view_, &redraw_, true);
    EXPECT_EQ(pane_.GetWindow(), nullptr);
    EXPECT_TRUE(view_.Display().Windows().empty());
    pane_.Close(); // no window: nothing
    // The pane joined the view although no window could be opened, and Close does nothing without
    // a window. The entry is therefore removed by hand below, before the pane is destroyed ahead
    // of the view.
    EXPECT_EQ(view_.Panes().size(), 1u);
    view_.RemovePane(&pane_);
}

TEST_F(SimpleViewPaneTest, CastAnswersTheViewPaneAndIsNotThreeD) {
    EXPECT_EQ(CastPane(&pane_, IID_SimpleViewPane), static_cast<ViewPane*>(&pane_));
    EXPECT_EQ(CastPane3D(&pane_), nullptr);
}

TEST_F(SimpleViewPaneTest, RegistryKeyIsTheAppKeyAndTheCommandName) {
    cstring expected = GetAppRegistryKey();
    // The name is asked for with the same command id, so the test fixes how the key is put
    // together and not what the command is called.
    expected << "\\" << GetCmdName(pane_.GetCmdID());
    EXPECT_EQ(pane_.GetRegistryKey(), expected);
}

struct MaskCase {
    unsigned bits;
    const char* text;
};

// gtest finds this by argument-dependent lookup and prints, for example, "mask 5" instead of the
// raw bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << "mask " << c.bits;
}

class PaneMaskTextTest : public testing::TestWithParam<MaskCase> {};

TEST_P(PaneMaskTextTest, NamesTheSetBitsInOrder) {
    // The text starts non-empty to show that the operator appends and does not replace.
    cstring text("x");
    text << PaneMask(GetParam().bits);
    EXPECT_EQ(text, std::string("x") + GetParam().text);
}

// The names follow the bits from the lowest up: 5 is 1 + 4, which gives Camera XForm and Window
// Size. Four bits have names; 16 is the first without one and adds nothing, so even a mask with
// all 32 bits set lists four.
INSTANTIATE_TEST_SUITE_P(
    Masks, PaneMaskTextTest,
    testing::Values(MaskCase{5, "{Camera XForm, Window Size}"}, MaskCase{0, "{}"},
                    MaskCase{2, "{Camera Params}"},
                    MaskCase{0xFFFFFFFFu, "{Camera XForm, Camera Params, Window Size, Projection Preset}"},
                    MaskCase{16, "{}"}),
    test::PrintedName());

} // namespace
} // namespace zel
