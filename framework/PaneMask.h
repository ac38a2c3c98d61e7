#pragma once
// The pane mask: which parts of a pane's state changed (camera transform, camera parameters, window
// size, projection preset), with its text form "{Camera XForm, Window Size}".

#include "platform/core/CString.h"
#include "platform/core/QFlags.h"

namespace zel {

enum _PaneMaskEnum : unsigned int {
    PANE_CAMERA_XFORM = 1,
    PANE_CAMERA_PARAMS = 2,
    PANE_WINDOW_SIZE = 4,
    PANE_PROJECTION_PRESET = 8,
};
using PaneMask = QFlags<_PaneMaskEnum, unsigned int>;

inline constexpr PaneMask PANE_ALL{0xFFFFFFFFu};
inline constexpr PaneMask PANE_NONE{0u};

// Appends "{", the names of the set bits among 1, 2, 4, 8 in that order separated by ", ", then "}";
// other bits are not written. Returns `out`.
cstring& operator<<(cstring& out, const QFlags<_PaneMaskEnum, unsigned int>& mask);

} // namespace zel
