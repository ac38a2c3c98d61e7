// JWindow on the headless windows: creation, the window procedure's dispatch to the handlers
// (re-entrant additions and removals, throwing handlers), detaching; MouseMover's messages.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/JWindow.h"
#include "framework/MouseMover.h"

namespace zel {
namespace {

// Leaves every message to the default handling, so the parent windows built on it add nothing to a
// test's log.
LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The static's initializer runs on the first call only, so the class is registered once per
// process however many windows the tests make.
void RegisterPlainClass() {
    static bool done = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &PlainProc;
        wc.lpszClassName = "JWindowTestPlain";
        return RegisterClassA(&wc) != 0;
    }();
    (void)done;
}

// A null parent gives a top-level window with style 0; any other parent makes the new window its
// child, placed relative to that parent.
HWND MakePlain(HWND parent, int x, int y, int w, int h) {
    RegisterPlainClass();
    return CreateWindowExA(0, "JWindowTestPlain", "", parent ? WS_CHILD : 0, x, y, w, h, parent, nullptr,
                           nullptr, nullptr);
}

// A handler that logs "<name>:<call>" and runs an action for chosen calls. Counted with a visible
// count; it deletes nothing (the test owns it) and notes its last Release.
class LogHandler : public JRedrawHandler {
public:
    LogHandler(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    int AddRef() override { return ++refs; }
    int Release() override {
        // The entry marks where the last Release falls among the logged calls, which lets a test
        // check that it comes after the dispatch.
        if (--refs == 0) log_.push_back(name_ + ":released");
        return refs;
    }
    int OnPaint(JWindow* w) override { return Note("paint", w); }
    int OnSize(JWindow* w) override { return Note("size", w); }
    int OnDestroy(JWindow* w) override { return Note("destroy", w); }
    int OnMessage(const JWindowMsg* m) override {
        // The message is copied, so a test can read its fields after the dispatch has returned.
        lastMsg = *m;
        return Note("msg " + std::to_string(m->message), nullptr);
    }

    std::function<void(const std::string&)> action; // run with the call's name
    int refs = 0;
    JWindowMsg lastMsg{};

private:
    // The call is logged before its action runs. Entries from a nested message therefore follow
    // the call that sent it, and a throwing action still leaves its own entry.
    int Note(const std::string& call, JWindow*) {
        log_.push_back(name_ + ":" + call);
        if (action) action(call);
        return 0;
    }
    std::string name_;
    std::vector<std::string>& log_;
};

class JWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWinForTest();
        parent_ = MakePlain(nullptr, 10, 20, 300, 200);
        ASSERT_NE(jw_.Create(parent_), nullptr);
        log_.clear();
    }
    // Destroying the parent also destroys the child window while jw_ still exists. The LogHandlers
    // are locals of the test bodies and are gone by now, so each test that registers one on jw_
    // removes it before returning; otherwise the destroy notification would call a dead object.
    void TearDown() override {
        DestroyWindow(parent_);
        ResetWinForTest();
    }
    void Send(UINT message) { SendMessageA(jw_, message, 0, 0); }

    HWND parent_ = nullptr;
    JWindow jw_;
    std::vector<std::string> log_;
};

TEST_F(JWindowTest, CreateMakesAHiddenChildOfTheParentsSize) {
    HWND w = jw_;
    EXPECT_EQ(GetParent(w), parent_);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    RECT pr;
    GetWindowRect(parent_, &pr);
    EXPECT_EQ(r.left, pr.left); // at (0, 0) in the parent
    // 0x46000000 is WS_CHILD (0x40000000) + WS_CLIPSIBLINGS (0x04000000) + WS_CLIPCHILDREN
    // (0x02000000). WS_VISIBLE (0x10000000) is absent, which makes the child hidden.
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE), LONG_PTR(0x46000000));
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&jw_));
    // The temporary JWindow lives until the end of the full expression, so its window's procedure
    // is read before its destructor runs. Both windows must share one procedure.
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), GetWindowLongPtrA(JWindow().Create(parent_), GWLP_WNDPROC));
}

TEST_F(JWindowTest, FailedCreationSetsNothing) {
    JWindow other;
    // The handle is non-null but no longer names a window, so this is a different case from
    // passing no parent.
    HWND dead = MakePlain(nullptr, 0, 0, 10, 10);
    DestroyWindow(dead);
    EXPECT_EQ(other.Create(dead), nullptr); // a dead parent: no window
    EXPECT_EQ(HWND(other), nullptr);
}

struct RouteCase {
    const char* name;
    UINT message;
    const char* call; // null: goes to DefWindowProcA, no handler call
};

class JWindowRoute : public JWindowTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(JWindowRoute, MessagesReachTheHandlersOrDefWindowProc) {
    LogHandler h("h", log_);
    jw_.AddRedrawHandler(&h);
    SendMessageA(jw_, GetParam().message, 5, 6);
    if (GetParam().call) {
        // Exactly one entry is required, so a message passed both to its own method and to
        // OnMessage would fail here.
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_EQ(log_[0], std::string("h:") + GetParam().call);
    } else {
        EXPECT_TRUE(log_.empty());
    }
    jw_.RemoveRedrawHandler(&h);
}

// OnMessage entries carry the decimal message number: WM_CONTEXTMENU is 0x7B = 123 and
// WM_MBUTTONDBLCLK is 0x209 = 521. WM_MOUSEWHEEL is 0x20A = 522, the next value after the double
// click, and already goes to the default procedure.
INSTANTIATE_TEST_SUITE_P(
    Cases, JWindowRoute,
    testing::Values(RouteCase{"Paint", WM_PAINT, "paint"}, RouteCase{"Size", WM_SIZE, "size"},
                    RouteCase{"Move", WM_MOVE, "msg 3"}, RouteCase{"ContextMenu", WM_CONTEXTMENU, "msg 123"},
                    RouteCase{"MouseMove", WM_MOUSEMOVE, "msg 512"},
                    RouteCase{"MButtonDown", WM_MBUTTONDOWN, "msg 519"},
                    RouteCase{"MButtonDblClk", WM_MBUTTONDBLCLK, "msg 521"},
                    RouteCase{"MouseWheel", WM_MOUSEWHEEL, nullptr},
                    RouteCase{"SetRedraw", WM_SETREDRAW, nullptr}),
    [](const testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.name); });

TEST_F(JWindowTest, OnMessageGetsTheFourWords) {
    LogHandler h("h", log_);
    jw_.AddRedrawHandler(&h);
    // MAKELPARAM(3, 4) puts 3 in the low word and 4 in the high word, giving 0x00040003, the usual
    // packing of x and y.
    SendMessageA(jw_, WM_LBUTTONDOWN, 1, MAKELPARAM(3, 4));
    EXPECT_EQ(h.lastMsg.window, HWND(jw_));
    EXPECT_EQ(h.lastMsg.message, WM_LBUTTONDOWN);
    EXPECT_EQ(h.lastMsg.wParam, 1u);
    EXPECT_EQ(h.lastMsg.lParam, MAKELPARAM(3, 4));
    jw_.RemoveRedrawHandler(&h);
}

// With no handler to paint, the window procedure has to validate the region itself. Windows keeps
// producing WM_PAINT for as long as an update region remains.
TEST_F(JWindowTest, PaintWithoutHandlersValidatesTheUpdateRegion) {
    InvalidateRect(jw_, nullptr, FALSE);
    ASSERT_TRUE(NeedsPaintQ(jw_));
    Send(WM_PAINT);
    EXPECT_FALSE(NeedsPaintQ(jw_));
}

// Removal takes effect for calls at once, but the release waits. The nested WM_SIZE reaches a and
// c, the outer WM_PAINT then goes on to c, and b is released when that outer dispatch ends.
TEST_F(JWindowTest, HandlerRemovingItselfInPaintGetsNoMoreCallsAndIsReleasedAfterTheDispatch) {
    LogHandler a("a", log_), b("b", log_), c("c", log_);
    jw_.AddRedrawHandler(&a);
    jw_.AddRedrawHandler(&b);
    jw_.AddRedrawHandler(&c);
    b.action = [&](const std::string& call) {
        if (call != "paint") return;
        jw_.RemoveRedrawHandler(&b);
        // The list must still hold its reference here, because b's own OnPaint is running. A
        // handler that deletes itself on its last Release would otherwise die inside its own
        // method.
        log_.push_back(b.refs > 0 ? "b alive" : "b dead");
        Send(WM_SIZE); // a nested message: b is no longer called
    };
    Send(WM_PAINT);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:paint", "b:paint", "b alive", "a:size", "c:size", "c:paint",
                                              "b:released"}));
    EXPECT_EQ(jw_.GetHandlers().Count(), 2);
    jw_.RemoveRedrawHandler(&a);
    jw_.RemoveRedrawHandler(&c);
}

// The pass that is under way does not pick up n, even though n is added by a, the first handler
// called, with b still to come.
TEST_F(JWindowTest, HandlerAddedDuringSizeWaitsForTheNextMessageAndComesLast) {
    LogHandler a("a", log_), b("b", log_), n("n", log_);
    jw_.AddRedrawHandler(&a);
    jw_.AddRedrawHandler(&b);
    a.action = [&](const std::string& call) {
        if (call == "size") jw_.AddRedrawHandler(&n);
    };
    Send(WM_SIZE);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:size", "b:size"}));
    log_.clear();
    a.action = nullptr;
    Send(WM_PAINT);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:paint", "b:paint", "n:paint"}));
    for (LogHandler* h : {&a, &b, &n})
        jw_.RemoveRedrawHandler(h);
}

// Removing and adding again does not restore the old place: a, b, c becomes b, c, a. The change is
// made by c, the last handler, after a has had its call.
TEST_F(JWindowTest, HandlerRemovedAndAddedAgainInOneDispatchEndsLast) {
    LogHandler a("a", log_), b("b", log_), c("c", log_);
    for (LogHandler* h : {&a, &b, &c})
        jw_.AddRedrawHandler(h);
    c.action = [&](const std::string& call) {
        if (call != "size") return;
        jw_.RemoveRedrawHandler(&a);
        jw_.AddRedrawHandler(&a);
    };
    Send(WM_SIZE);
    aryptr<JRedrawHandler* const> hs = jw_.GetHandlers();
    ASSERT_EQ(hs.Count(), 3);
    EXPECT_EQ(hs[0], &b);
    EXPECT_EQ(hs[1], &c);
    EXPECT_EQ(hs[2], &a);
    EXPECT_EQ(a.refs, 1); // one reference: the list's
    for (LogHandler* h : {&a, &b, &c})
        jw_.RemoveRedrawHandler(h);
}

// Two additions count as one, so a single removal cancels them. Afterwards the list holds just a,
// and n's references are back to 0.
TEST_F(JWindowTest, AddedThenRemovedInOneDispatchNeverJoins) {
    LogHandler a("a", log_), n("n", log_);
    jw_.AddRedrawHandler(&a);
    a.action = [&](const std::string&) {
        jw_.AddRedrawHandler(&n);
        jw_.AddRedrawHandler(&n); // once only
        jw_.RemoveRedrawHandler(&n);
    };
    Send(WM_SIZE);
    EXPECT_EQ(jw_.GetHandlers().Count(), 1);
    EXPECT_EQ(n.refs, 0);
    jw_.RemoveRedrawHandler(&a);
}

// The exception passes through SendMessageA to the sender. On the way out the depth must return to
// 0 and the pending addition must be applied, leaving a, b and n in the list.
TEST_F(JWindowTest, ThrowingHandlerEndsTheDispatchAndTheListIsFlushed) {
    LogHandler a("a", log_), b("b", log_), n("n", log_);
    jw_.AddRedrawHandler(&a);
    jw_.AddRedrawHandler(&b);
    a.action = [&](const std::string&) {
        jw_.AddRedrawHandler(&n);
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(Send(WM_SIZE), std::runtime_error);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:size"})); // b not called
    EXPECT_EQ(jw_.GetDispatchDepth(), 0);
    EXPECT_EQ(jw_.GetHandlers().Count(), 3); // the addition took effect
    // This action throws on any call, so it is switched off before the handlers are taken out.
    a.action = nullptr;
    for (LogHandler* h : {&a, &b, &n})
        jw_.RemoveRedrawHandler(h);
}

// Destroy clears the link from the window to the JWindow and calls OnDestroy, but the HWND stays
// valid. The handler list keeps its reference too, so a still has to be removed by hand.
TEST_F(JWindowTest, DestroyDetachesAndNotifiesButKeepsWindowAndHandlers) {
    LogHandler a("a", log_);
    jw_.AddRedrawHandler(&a);
    jw_.Destroy();
    EXPECT_EQ(log_, (std::vector<std::string>{"a:destroy"}));
    EXPECT_TRUE(IsWindow(jw_));
    EXPECT_EQ(GetWindowLongA(jw_, GWL_USERDATA), 0);
    log_.clear();
    Send(WM_PAINT); // the procedure no longer reaches the JWindow
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(jw_.GetHandlers().Count(), 1);
    jw_.RemoveRedrawHandler(&a);
}

TEST_F(JWindowTest, PlatformDestructionClearsTheUserDataFirst) {
    LogHandler a("a", log_);
    jw_.AddRedrawHandler(&a);
    HWND w = jw_;
    // The user data is read from inside the OnDestroy call. Finding 0 there shows that the link is
    // cut before the handlers are told, so a message sent from OnDestroy can no longer reach the
    // JWindow.
    a.action = [&](const std::string&) {
        log_.push_back(GetWindowLongA(w, GWL_USERDATA) == 0 ? "cleared" : "set");
    };
    DestroyWindow(w);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:destroy", "cleared"}));
    EXPECT_EQ(a.refs, 1); // the handler stays registered
    jw_.RemoveRedrawHandler(&a);
}

// The window outlives its JWindow here. The destructor must zero the user data, or the later
// messages would go through a dangling pointer. It releases the handler without calling OnDestroy,
// so the log holds just "a:released".
TEST(JWindowLifetime, ADeadJWindowIsNeverReachedByItsWindow) {
    ResetWinForTest();
    HWND parent = MakePlain(nullptr, 0, 0, 50, 50);
    std::vector<std::string> log;
    LogHandler a("a", log);
    HWND w;
    {
        JWindow jw;
        w = jw.Create(parent);
        jw.AddRedrawHandler(&a);
    }
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), 0);
    EXPECT_EQ(a.refs, 0);
    SendMessageA(w, WM_PAINT, 0, 0);
    SendMessageA(w, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:released"}));
    DestroyWindow(parent);
}

// Create is not called, so the handler list has to work without a window.
TEST(JWindowLifetime, NullAndUnknownHandlersAreIgnored) {
    JWindow jw;
    std::vector<std::string> log;
    LogHandler a("a", log);
    jw.AddRedrawHandler(nullptr);
    jw.RemoveRedrawHandler(nullptr);
    // Removing an unregistered handler must not call Release. That would take refs to -1, and the
    // addition below would then leave 0 instead of the expected 1.
    jw.RemoveRedrawHandler(&a);
    jw.AddRedrawHandler(&a);
    jw.AddRedrawHandler(&a);
    EXPECT_EQ(jw.GetHandlers().Count(), 1);
    EXPECT_EQ(a.refs, 1);
    jw.RemoveRedrawHandler(&a);
    EXPECT_EQ(a.refs, 0);
}

// --- MouseMover

// Records the mouse messages a window receives: "<msg> <wParam> <x>,<y>".
std::vector<std::string>* gMouseLog = nullptr;
// Handles messages 512 (WM_MOUSEMOVE) to 521 (WM_MBUTTONDBLCLK). Each entry starts with the
// window's text, "top" or "kid", to show which window got the message; the coordinates are those
// of that window's client area.
LRESULT MouseLogProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (gMouseLog && m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) {
        // Room for seven characters and the terminator; GetWindowTextA cuts off longer text.
        char name[8];
        GetWindowTextA(w, name, sizeof name);
        gMouseLog->push_back(std::string(name) + " " + std::to_string(m) + " " + std::to_string(wp) + " " +
                             std::to_string(GET_X_LPARAM(lp)) + "," + std::to_string(GET_Y_LPARAM(lp)));
    }
    return DefWindowProcA(w, m, wp, lp);
}

class MouseMoverTest : public testing::Test {
protected:
    void SetUp() override {
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &MouseLogProc;
            wc.lpszClassName = "MouseMoverTestLog";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        gMouseLog = &log_;
        top_ = CreateWindowExA(0, "MouseMoverTestLog", "top", 0, 100, 100, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
        // The child covers x 50 to 109 and y 20 to 59 of the top window's client area. The
        // expected results below follow from these bounds.
        child_ = CreateWindowExA(0, "MouseMoverTestLog", "kid", WS_CHILD, 50, 20, 60, 40, top_, nullptr,
                                 nullptr, nullptr);
        mover_.window = top_;
    }
    void TearDown() override {
        DestroyWindow(top_);
        // The log belongs to the fixture, so the global pointer is cleared before the fixture
        // dies, and after the windows that write through it are gone.
        gMouseLog = nullptr;
    }
    std::vector<std::string> log_;
    HWND top_ = nullptr, child_ = nullptr;
    MouseMover mover_;
};

// Points are given in the top window's client coordinates and converted by subtracting the child's
// origin: (60, 30) - (50, 20) = (10, 10). The first point sends button down (513), the middle one
// a move (512) and the last button up (514), all with MK_LBUTTON (1).
TEST_F(MouseMoverTest, ClickDragOverAChildUsesItsClientCoordinates) {
    IPoint pts[3] = {{60, 30}, {70, 35}, {80, 40}};
    mover_.ClickDrag(aryptr<IPoint>(pts, 3));
    EXPECT_EQ(log_, (std::vector<std::string>{"kid 513 1 10,10", "kid 512 1 20,15", "kid 514 1 30,20"}));
}

// The target is looked up afresh for every point, so one drag can start in the top window and end
// in the child. (150, 90) lies outside the child and stays unconverted.
TEST_F(MouseMoverTest, EachPointGoesToTheWindowUnderIt) {
    IPoint pts[4] = {{5, 5}, {60, 30}, {150, 90}, {55, 25}};
    mover_.ClickDrag(aryptr<IPoint>(pts, 4));
    EXPECT_EQ(log_, (std::vector<std::string>{"top 513 1 5,5", "kid 512 1 10,10", "top 512 1 150,90",
                                              "kid 514 1 5,5"}));
}

// A single point serves as both press and release. Two points give a press and a release with no
// move between them, and an empty array sends nothing.
TEST_F(MouseMoverTest, OneTwoAndNoPoints) {
    IPoint one[1] = {{1, 2}};
    mover_.ClickDrag(aryptr<IPoint>(one, 1));
    IPoint two[2] = {{3, 4}, {5, 6}};
    mover_.ClickDrag(aryptr<IPoint>(two, 2));
    mover_.ClickDrag(aryptr<IPoint>());
    EXPECT_EQ(log_,
              (std::vector<std::string>{"top 513 1 1,2", "top 514 1 1,2", "top 513 1 3,4", "top 514 1 5,6"}));
}

TEST_F(MouseMoverTest, SingleMessagesPassTheKeysAndOutsidePointsSendNothing) {
    mover_.MouseMove(MK_SHIFT, 10, 10);
    // MK_LBUTTON (1) and MK_CONTROL (8) arrive as 9, and (51, 21) becomes (1, 1) in the child.
    mover_.LButtonDown(MK_LBUTTON | MK_CONTROL, 51, 21);
    // (199, 99) is the last pixel of the 200 x 100 client area. The keys are passed as given, so
    // this button up carries 0, where ClickDrag sends 1.
    mover_.LButtonUp(0, 199, 99);
    mover_.MouseMove(0, 200, 50);  // just outside
    mover_.LButtonDown(0, -1, 10); // outside
    EXPECT_EQ(log_, (std::vector<std::string>{"top 512 4 10,10", "kid 513 9 1,1", "top 514 0 199,99"}));
}

} // namespace
} // namespace zel
