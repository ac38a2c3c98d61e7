#pragma once
// Warnings for the user: problems that do not stop an operation.
//
// AddWarning queues a warning: `forUser` true for warnings meant for the user, false for the few
// that the library sends otherwise (tool database errors outside a command body, errors caught
// while a tool starts). The stand-in keeps every warning in a list that tests (and the host) read and
// clear; an optional sink sees each warning as it arrives. Thread-safe.

#include <functional>
#include <vector>

#include "platform/core/CString.h"

namespace zel {

void AddWarning(strptr text, bool forUser);

struct WarningRecord {
    cstring text;
    bool flag; // the forUser flag as given
};

// A copy of the warnings queued since the last clear, in arrival order.
std::vector<WarningRecord> GetWarnings();
// Forgets the queued warnings.
void ClearWarnings();
// Calls `sink` for every later warning (null removes it). The sink must not call AddWarning.
void SetWarningSink(std::function<void(const WarningRecord&)> sink);

} // namespace zel
