#pragma once
// Win32 events, headless: a mutex, a condition variable and a flag per event.
//
// CreateEventA makes an unnamed event (manual-reset or auto-reset, signalled or not); a name or a
// security descriptor is not supported and gives a null handle. SetEvent signals (an auto-reset
// event wakes one waiter and clears itself), ResetEvent clears, WaitForSingleObject waits up to a
// number of milliseconds (INFINITE: no limit) and answers WAIT_OBJECT_0 or WAIT_TIMEOUT, or
// WAIT_FAILED for a null handle. CloseHandle frees the event; waiting on a closed handle is a
// programmer error. All are thread-safe.
//
// zel::SyncEvent::Wait waits for such an event without a limit (the core library's wait).

#include "platform/win/WinTypes.h"

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);
BOOL CloseHandle(HANDLE event);

namespace zel {

struct SyncEvent {
    // Waits until the event is signalled; false for a null handle.
    static bool Wait(HANDLE event);
};

} // namespace zel
