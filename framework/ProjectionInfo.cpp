#include "framework/ProjectionInfo.h"

#include <numbers>

namespace zel {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kPerspectiveFov = 45.0f;

struct PresetRow {
    FVector axis;
    float turns; // angle as a multiple of pi; 0 with a zero axis: no rotation
    float fov;
};

// Left, right, bottom, top, perspective, front, back.
const PresetRow kPresetRows[kProjectionPresets] = {
    {{0, 1, 0}, -0.5f, 0.0f},
    {{0, 1, 0}, 0.5f, 0.0f},
    {{1, 0, 0}, -0.5f, 0.0f},
    {{1, 0, 0}, 0.5f, 0.0f},
    {{0, 0, 0}, 0.0f, kPerspectiveFov},
    {{1, 0, 0}, 0.0f, 0.0f},
    {{0, 1, 0}, 1.0f, 0.0f},
};

} // namespace

ProjectionInfo::ProjectionInfo() {
    for (int i = 0; i < kProjectionPresets; ++i) {
        const PresetRow& row = kPresetRows[i];
        CamParams& p = presets[i];
        p.flags = kCamXForm | kCamFov;
        p.scale = 1.0f;
        p.rot = row.axis == FVector() ? CRotation() : CRotation(row.axis, kPi * row.turns);
        p.trans = FVector(0.0f, 0.0f, 0.0f);
        p.fov = row.fov;
        defaults[i] = p;
    }
}

} // namespace zel
