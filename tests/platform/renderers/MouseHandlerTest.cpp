// The mouse-handler base: defaults that do nothing, and the host hearing of the handler's end.

#include "platform/renderers/MouseHandler.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

// Stands in as the host of a mouse handler and keeps the pointer it is given when the handler
// ends, which the test compares with the handler's address.
struct RecordingHost final : VirtMouseHandlerHost {
    VirtMouseHandler* gone = nullptr;
    void HandlerGone(VirtMouseHandler* handler) override { gone = handler; }
};

TEST(MouseHandlers, DefaultsDoNothingAndTheHostHearsOfTheEnd) {
    RecordingHost host;
    VirtMouseHandler* seen = nullptr;
    {
        VirtMouseHandler handler;
        // Kept for comparison only, as the handler no longer exists when it is used.
        seen = &handler;
        EXPECT_FALSE(handler.WantsDoubleClickQ());
        EXPECT_FALSE(handler.CapturesMouseQ());
        EXPECT_FALSE(handler.WantsKeysQ());
        handler.MouseDown(IPoint(1, 2));
        handler.MouseDrag(IPoint(1, 2), IPoint(2, 3), IPoint(3, 4));
        handler.SetMouseHandlerHost(&host);
        EXPECT_EQ(handler.GetMouseHandlerHost(), &host);
    }
    EXPECT_EQ(host.gone, seen);
    host.gone = nullptr;
    {
        VirtMouseHandler handler;
        handler.SetMouseHandlerHost(&host);
        // Detaching clears the link, so the handler's end goes unreported and gone stays null.
        handler.SetMouseHandlerHost(nullptr);
    }
    EXPECT_EQ(host.gone, nullptr);
}

} // namespace
} // namespace zel
