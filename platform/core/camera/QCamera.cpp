#include "platform/core/camera/QCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zel {

void QCamera::SetViewportSize(int w, int h) {
    width = std::max(w, 1);
    height = std::max(h, 1);
    UpdateScales();
}

void QCamera::UpdateScales() {
    const float aspect = float(width) / float(height);
    if (fov <= 0.0f) {
        sy = kOrthoScale;
    } else {
        const float half = fov * (std::numbers::pi_v<float> / 180.0f) * 0.5f;
        sy = 1.0f / std::tan(half);
    }
    sx = sy / aspect;
}

} // namespace zel
