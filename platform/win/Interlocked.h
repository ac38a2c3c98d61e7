#pragma once
// Win32 interlocked counters and the DLL-notification switch, headless.
// InterlockedIncrement / InterlockedDecrement change a 32-bit long atomically (sequentially
// consistent) and answer the new value. DisableThreadLibraryCalls does nothing (there are no
// per-thread library notifications here) and answers TRUE.

#include <cstdint>

#include "platform/win/Modules.h"
#include "platform/win/WinTypes.h"

inline LONG InterlockedIncrement(LONG volatile* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline BOOL DisableThreadLibraryCalls(HMODULE) {
    return TRUE;
}
