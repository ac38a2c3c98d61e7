/*
 * Keeps one process-wide flag, initially false, which callers read or change through the returned
 * reference.
 */
#include "platform/core/ThreadStartSwitch.h"

namespace zel {

std::atomic<bool>& FailThreadStartForTest() {
    static std::atomic<bool> fail{false};
    return fail;
}

} // namespace zel
