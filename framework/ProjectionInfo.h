#pragma once
// ProjectionInfo: the seven standard projection presets of a 3-D view (six views along the axes and
// the perspective view) and the index of the one in use.
//
// Each preset is a CamParams with the flags kCamXForm and kCamFov, scale 1, a rotation, no
// translation and the angle of view (45 degrees for the perspective preset 4, 0 for the others).
// `defaults` keeps the presets as constructed. Plain value; nothing throws.

#include <cstdint>

#include "platform/renderers/CamParams.h"

namespace zel {

inline constexpr int kProjectionPresets = 7;
inline constexpr int32_t kPerspectivePreset = 4;

struct ProjectionInfo {
    ProjectionInfo();

    int32_t index = kPerspectivePreset;
    CamParams presets[kProjectionPresets];
    CamParams defaults[kProjectionPresets];
};

} // namespace zel
