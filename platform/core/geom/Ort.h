#pragma once
// `Ort`: an orientation of the core library, and `RotateTo`, the orientation that turns one direction
// onto another along the shorter arc. ToCRotation gives it as a CRotation. Value types; nothing throws.

#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"

namespace zel {

struct Ort {
    CRotation rot;
    CRotation ToCRotation() const { return rot; }
};

// The orientation that turns `from` onto `to` (neither need be unit length), taken `amount` of the way
// (1: all of it). Opposite directions turn by half a turn about an axis perpendicular to `from`; a zero
// direction gives the identity.
Ort RotateTo(const FVector& from, const FVector& to, float amount);

} // namespace zel
