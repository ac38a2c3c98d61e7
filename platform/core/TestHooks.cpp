/*
 * Returns shared process-wide state to its defaults through separate calls, so other threads can
 * add entries between the steps.
 */
#include "platform/core/TestHooks.h"

#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Timers.h"
#include "platform/core/Warnings.h"

namespace zel {

void ResetForTest() {
    ClearWarnings();
    SetWarningSink(nullptr);
    ClearLog();
    EnableLog(false);
    GetEventDispatcher().Reset();
    ClearScopeTrace();
    ClearTestClock();
}

} // namespace zel
