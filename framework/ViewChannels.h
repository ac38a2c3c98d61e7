#pragma once
// View channels: the 32-bit mask that names which parts of a view's state changed
// (SceneView::ViewChanged).
//
// Bits 0..10 are reserved; bits 2, 4, 5 and 6 carry names from library load on ("View Prefs",
// "View Textures", "Renderer ID", "View Pane"). The library allocates no view channel at run time;
// an allocation on the view registry never yields a bit above 31 (it gives the empty mask, with the
// out-of-channels warning, once bits 11..31 are used up).
//
// The constants have internal linkage: every file that includes this header has its own copy.

#include <cstdint>

#include "framework/Channels.h"

namespace zel {

enum _ViewMaskEnum : unsigned int {};
using ViewMask = QFlags<_ViewMaskEnum, unsigned int>;

constexpr ViewMask VIEW_PREFS{4u};
constexpr ViewMask VIEW_TEXTURES{16u};
constexpr ViewMask VIEW_RENDERER_ID{32u};
constexpr ViewMask VIEW_PANE{64u};
// Bits 8 and 9 have constants but no registered names.
constexpr ViewMask VIEW_BIT8{256u};
constexpr ViewMask VIEW_BIT9{512u};
// Bits 0..10: the reserved mask of the view registry.
constexpr ViewMask VIEW_PREDEFINED{2047u};
constexpr ViewMask VIEW_ALL{0xFFFFFFFFu};

// The view registry (reserved mask VIEW_PREDEFINED), a static object.
ChannelsMT<ViewMask>& GetViewChannels();

// Appends the view registry's printed form of `mask`, widened with a zero high word (locked).
cstring& operator<<(cstring& out, const ViewMask& mask);

} // namespace zel
