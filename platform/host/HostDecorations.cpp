#include "platform/host/HostDecorations.h"

#include <algorithm>
#include <vector>

#include "framework/Decoration.h"

namespace zel::host {

namespace {

// Calls `f` for each decoration registered now that is still registered when its turn comes.
template <class F>
void ForEachDecoration(HostScene& scene, F f) {
    const std::vector<Decoration*> now = scene.Decorations();
    for (Decoration* d : now) {
        const auto& live = scene.Decorations();
        if (std::find(live.begin(), live.end(), d) != live.end()) f(d);
    }
}

} // namespace

void PickDecorations(HostScene& scene, VirtPicker* picker) {
    ForEachDecoration(scene, [&](Decoration* d) { d->UpdatePicker(picker); });
}

void BoundDecorations(HostScene& scene, BoundsInfo& bounds) {
    ForEachDecoration(scene, [&](Decoration* d) { d->UpdateBounds(bounds); });
}

void DrawDecorations(HostScene& scene, DrawOpts& opts) {
    ForEachDecoration(scene, [&](Decoration* d) { d->Draw(opts); });
}

} // namespace zel::host
