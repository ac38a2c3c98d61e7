/*
 * Writes a pane mask as text by walking a fixed table, so the names come out in table order
 * whatever the mask.
 */
#include "framework/PaneMask.h"

namespace zel {
namespace {

struct PaneBitName {
    _PaneMaskEnum bit;
    const char* name;
};

constexpr PaneBitName kPaneBitNames[] = {
    {PANE_CAMERA_XFORM, "Camera XForm"},
    {PANE_CAMERA_PARAMS, "Camera Params"},
    {PANE_WINDOW_SIZE, "Window Size"},
    {PANE_PROJECTION_PRESET, "Projection Preset"},
};

} // namespace

cstring& operator<<(cstring& out, const QFlags<_PaneMaskEnum, unsigned int>& mask) {
    out << "{";
    bool first = true;
    for (const PaneBitName& b : kPaneBitNames) {
        if (!mask.AnyQ(b.bit)) continue;
        // The separator precedes every name but the first written: mask 10 gives "{Camera Params,
        // Projection Preset}", mask 0 gives "{}".
        if (!first) out << ", ";
        out << b.name;
        first = false;
    }
    return out << "}";
}

} // namespace zel
