#pragma once
// Per-vertex weights for the cost-method tests.

#include "platform/core/TAry.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel::testmesh {

// One weight per vertex id of `o`, all `w`.
inline TAry<float> UniformWeights(const DuTrans& o, float w) {
    TAry<float> a;
    a.SetCount(o.GetVIndSpan());
    for (float& x : a)
        x = w;
    return a;
}

} // namespace zel::testmesh
