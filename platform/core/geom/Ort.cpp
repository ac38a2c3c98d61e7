#include "platform/core/geom/Ort.h"

#include <algorithm>
#include <cmath>

namespace zel {

Ort RotateTo(const FVector& from, const FVector& to, float amount) {
    const float lf = from.Length(), lt = to.Length();
    if (!(lf > 0.0f) || !(lt > 0.0f)) return Ort{};
    const FVector a = from / lf, b = to / lt;
    const float cosAngle = std::clamp(a * b, -1.0f, 1.0f);
    FVector axis = a ^ b;
    if (axis.Length() < 1e-7f) {
        if (cosAngle > 0.0f) return Ort{};
        // Half a turn: about the unit axis least aligned with `from`, made perpendicular.
        const FVector pick = std::fabs(a.x) < 0.5f ? FVector(1, 0, 0) : FVector(0, 1, 0);
        axis = a ^ pick;
    }
    return Ort{CRotation(axis, std::acos(cosAngle) * amount)};
}

} // namespace zel
