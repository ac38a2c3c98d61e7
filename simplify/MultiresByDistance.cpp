/*
 * Runs a generator with this object as its cost method: Do fixes the squared limit and optional
 * weights, then GetPenalty prices each proposed pair from them.
 */
#include "simplify/MultiresByDistance.h"

#include "platform/core/Log.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "undo/VertSel.h"

#include <cfloat>

namespace zel {

double MultiresByDistance::GetPenalty(DuVert* r, DuVert* k) {
    float w = 1.0f;
    if (weights_) {
        w = r->id < weights_->Count() ? (*weights_)[r->id] : 0.0f;
        if (!(w > 0.0f)) return DBL_MAX;
    }
    const FVector& a = object->verts[r->id];
    const FVector& b = object->verts[k->id];
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    // The limit tests the unweighted length; the weight only changes the order. With a limit of 4,
    // d2 = 3 and w = 0.5 give 6, still accepted.
    return d2 <= limit2_ ? d2 / w : DBL_MAX;
}

void MultiresByDistance::Do(float distance, bool writeHistory, bool selectedOnly) {
    weights_ = nullptr;
    if (selectedOnly) {
        if (GetNumSelVerts(object) < 1) {
            if (LogEnabledQ()) {
                LogLock log;
                log.Text() << "No vertices selected"
                           << "\r\n";
            }
            return;
        }
        weights_ = &GetVertSel(object)->GetWeights();
    }
    limit2_ = double(distance) * double(distance);
    // Clears weights_ on return or throw, so no pointer into the selection outlives the run.
    struct DropWeights {
        TAry<float>*& w;
        ~DropWeights() { w = nullptr; }
    } drop{weights_};
    refptr<DuMultiresGenerator> g = CreateMultiresGenerator();
    DuMultiresParams params;
    // Reads the defaults first so that only writeHistory changes.
    g->GetParams(params);
    params.writeHistory = writeHistory;
    g->SetParams(params);
    g->SetMethod(this);
    g->Generate(object, nullptr);
}

} // namespace zel
