#pragma once
// `CamParams`: a camera-parameter record of the renderers library: seventeen 32-bit words, the
// first a flags word naming which parts of the record apply.
//
// Words: 0 flags; 1 scale, 2-5 rotation {x, y, z, w}, 6-8 translation (the camera transform, flag
// kCamXForm); 9 angle of view in degrees (kCamFov); 10 focus distance (kCamFocus); 11 near and 12
// far distance (kCamClip); 13-16 unused, kept 0. A default record has no flags and the values of a
// default camera. Plain value; nothing throws.

#include <cstdint>

#include "platform/core/geom/Transform.h"

namespace zel {

class QCamera;

inline constexpr uint32_t kCamXForm = 1; // scale, rotation, translation
inline constexpr uint32_t kCamFocus = 2; // focus distance
inline constexpr uint32_t kCamClip = 4;  // near and far distances
inline constexpr uint32_t kCamFov = 8;   // angle of view
inline constexpr uint32_t kCamAll = kCamXForm | kCamFocus | kCamClip | kCamFov;

inline constexpr int kCamParamsWords = 17;
inline constexpr int kCamParamsUnusedWords = 4;

struct CamParams {
    uint32_t flags = 0;
    float scale = 1.0f;
    CRotation rot;
    FVector trans;
    float fov = 45.0f;
    float focus = 10.0f;
    float znear = 0.01f;
    float zfar = 1000.0f;
    uint32_t unused[kCamParamsUnusedWords] = {0, 0, 0, 0};

    // Takes every part of `cam` (flags kCamAll); a null camera leaves the record as it is.
    void CopyFrom(const QCamera* cam);
    // Sets the parts named by the flags on `cam` (the scales follow a new angle of view); null: nothing.
    void CopyTo(QCamera* cam) const;
    CTransform Transform() const { return CTransform{scale, rot, trans}; }
    // Word by word.
    bool operator==(const CamParams& b) const;
    bool operator!=(const CamParams& b) const { return !(*this == b); }
};

static_assert(sizeof(CamParams) == kCamParamsWords * sizeof(uint32_t));

// The record between `a` (t 0) and `b` (t 1): flags of `b`, values interpolated linearly, the rotation
// along the shorter way (normalised); t 1 gives `b` exactly.
CamParams Interpolate(const CamParams& a, const CamParams& b, float t);

} // namespace zel
