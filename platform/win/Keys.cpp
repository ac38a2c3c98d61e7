#include "platform/win/Keys.h"

#include <atomic>

namespace {
std::atomic<bool> g_down[256];
// The high bit of GetAsyncKeyState's answer: the key is down.
constexpr SHORT kKeyDown = SHORT(int16_t(0x8000));
} // namespace

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return g_down[virtualKey].load() ? kKeyDown : SHORT(0);
}

namespace zel {

void SetKeyDown(int virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey <= 255) g_down[virtualKey].store(down);
}

void ReleaseAllKeys() {
    for (auto& k : g_down)
        k.store(false);
}

} // namespace zel
