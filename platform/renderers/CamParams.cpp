/*
 * Copies camera settings to and from a flat record and blends two such records. CopyFrom marks all
 * four parts as present, while CopyTo writes just the parts whose flag is set, so a record without
 * flags leaves the camera unchanged.
 */
#include "platform/renderers/CamParams.h"

#include <cmath>
#include <cstring>

#include "platform/core/camera/QCamera.h"

namespace zel {

void CamParams::CopyFrom(const QCamera* cam) {
    if (cam == nullptr) return;
    flags = kCamAll;
    scale = cam->xform.scale;
    rot = cam->xform.rot;
    trans = cam->xform.trans;
    fov = cam->fov;
    focus = cam->focus;
    znear = cam->znear;
    zfar = cam->zfar;
}

void CamParams::CopyTo(QCamera* cam) const {
    if (cam == nullptr) return;
    if (flags & kCamXForm) cam->xform = Transform();
    if (flags & kCamFocus) cam->focus = focus;
    if (flags & kCamClip) {
        cam->znear = znear;
        cam->zfar = zfar;
    }
    if (flags & kCamFov) {
        cam->fov = fov;
        cam->UpdateScales();
    }
}

bool CamParams::operator==(const CamParams& b) const {
    // Bytes are compared, not float values, so 0.0f and -0.0f count as different.
    return std::memcmp(this, &b, sizeof(CamParams)) == 0;
}

CamParams Interpolate(const CamParams& a, const CamParams& b, float t) {
    // Returned unblended, so the end point carries no rounding error.
    if (t >= 1.0f) return b;
    auto lerp = [t](float x, float y) { return x + (y - x) * t; };
    CamParams r = b;
    r.scale = lerp(a.scale, b.scale);
    r.trans = a.trans + (b.trans - a.trans) * t;
    r.fov = lerp(a.fov, b.fov);
    r.focus = lerp(a.focus, b.focus);
    r.znear = lerp(a.znear, b.znear);
    r.zfar = lerp(a.zfar, b.zfar);
    const float dot = a.rot.x * b.rot.x + a.rot.y * b.rot.y + a.rot.z * b.rot.z + a.rot.w * b.rot.w;
    // A quaternion and its negative are the same rotation, so b is flipped when the dot product is
    // negative. With a.w = 1, b.w = -1 and the rest 0, the flip keeps w at 1; without it, t = 0.5
    // would give length 0.
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    CRotation q(lerp(a.rot.x, sign * b.rot.x), lerp(a.rot.y, sign * b.rot.y), lerp(a.rot.z, sign * b.rot.z),
                lerp(a.rot.w, sign * b.rot.w));
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len > 0.0f) q = CRotation(q.x / len, q.y / len, q.z / len, q.w / len);
    r.rot = q;
    return r;
}

} // namespace zel
