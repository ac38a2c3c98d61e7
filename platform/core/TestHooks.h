#pragma once
// One reset for tests: clears the captured warnings, the log text (and switches the log off), the
// recorded events, removed sources and listeners of the event dispatcher, and the timer trace, and
// returns the clock to the real one. The registry and the subsystem manager are left alone (they
// have their own hooks: ClearRegistry, SubsystemManager::TerminateAll); the Win32 stand-ins' probes
// have zel::ResetWinForTest (platform/win/Windows.h).

namespace zel {

void ResetForTest();

} // namespace zel
