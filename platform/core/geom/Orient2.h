#pragma once
// `Orient2Sign`: on which side of the directed line a->b the point c lies, answered exactly.
//
// The sign is that of (a - c) x (b - c): +1 when a, b, c run counter-clockwise, -1 clockwise, 0 when
// collinear. A floating-point filter answers most calls; uncertain ones are decided with exact
// expansion arithmetic (error-free sums and fused products), so the answer is exact for every finite
// input whose products neither overflow nor underflow (every point of float range qualifies).
// Non-finite input answers 0. Pure functions; thread-safe.

#include "platform/core/geom/Vector.h"

namespace zel {

int Orient2Sign(const DPoint& a, const DPoint& b, const DPoint& c);
// The same determinant in plain double precision (for measures, not for decisions).
double Orient2Approx(const DPoint& a, const DPoint& b, const DPoint& c);
// The determinant itself, summed from its exact expansion: within a few units in the last place
// even where the plain form cancels (for interpolating crossings).
double Orient2Value(const DPoint& a, const DPoint& b, const DPoint& c);

// The nearest float to v, as a double (points on the float grid keep the predicates exact). The
// round trip goes through a volatile: GCC 12 at -O2, and with ThreadSanitizer, dropped a plain
// double(float(v)) in some callers.
inline double RoundToFloat(double v) {
    volatile float f = static_cast<float>(v);
    return f;
}

} // namespace zel
