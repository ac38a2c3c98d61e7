#pragma once
// The headless host's side of decorations: it walks the decorations registered with a HostScene,
// in order of registration, as a real host does when it picks, bounds and draws a view.
// A decoration removed meanwhile is not called. Single-threaded.

#include "platform/host/HostScene.h"

namespace zel {
class VirtPicker;
struct BoundsInfo;
struct DrawOpts;
} // namespace zel

namespace zel::host {

// UpdatePicker of every registered decoration with `picker`.
void PickDecorations(HostScene& scene, VirtPicker* picker);
// UpdateBounds of every registered decoration with `bounds`.
void BoundDecorations(HostScene& scene, BoundsInfo& bounds);
// Draw of every registered decoration with `opts`.
void DrawDecorations(HostScene& scene, DrawOpts& opts);

} // namespace zel::host
