#pragma once
// Win32 asynchronous key state, headless: no keyboard, so tests (or the host) set which keys are
// down. GetAsyncKeyState answers a value with the high bit set (negative) for a key that is down,
// 0 otherwise. Virtual-key numbers are the Win32 ones (letters are their upper-case codes).
// Thread-safe.

#include "platform/win/WinTypes.h"

inline constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_SHIFT = 0x10,
                     VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B;

SHORT GetAsyncKeyState(int virtualKey);

namespace zel {
// Sets whether a key is down (keys outside 0..255 are ignored).
void SetKeyDown(int virtualKey, bool down);
// Every key up.
void ReleaseAllKeys();
} // namespace zel
