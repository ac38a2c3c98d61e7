/*
 * Clears lists of scene objects in place. DeleteBadObjs asks BadReason about each entry, deletes
 * those that get a reason and tallies them by its text; the warnings go out only after the list
 * has been closed up.
 */
#include "framework/DeleteObjs.h"

#include <cmath>

#include "platform/core/Maps.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// The largest squared distance from the origin that a vertex may have (equal is good).
constexpr double kMaxSquaredLength = 1e20;

constexpr const char* kEmptyObject = "Empty Object";
constexpr const char* kBadCoordinates = "Bad coordinates";

bool BadPositionQ(const FVector& p) {
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return true;
    // Widening to double comes first because a float coordinate of 1e20 squares to 1e40, beyond
    // float range. An infinite coordinate passes the NaN test but gives an infinite sum, so it is
    // refused here.
    double x = p.x, y = p.y, z = p.z;
    return x * x + y * y + z * z > kMaxSquaredLength;
}

// Why the object cannot be shown, or null when it can.
const char* BadReason(const DuTrans& obj) {
    if (obj.GetMaxFaces() == 0 && obj.GetMaxVerts() == 0) return kEmptyObject;
    for (const FVector& p : obj.verts)
        if (BadPositionQ(p)) return kBadCoordinates;
    return nullptr;
}

} // namespace

int DeleteBadObjs(PtrTAry<DuTrans>& objs, bool report) {
    StrMap<int> counts;
    int kept = 0, removed = 0;
    for (int i = 0; i < objs.Count(); ++i) {
        DuTrans* obj = objs[i];
        // A null entry leaves the list without being counted in the answer.
        if (!obj) continue;
        if (const char* reason = BadReason(*obj)) {
            delete obj;
            ++*counts.AddNoValue(reason);
            ++removed;
        } else {
            // Since kept is at most i, this writes to a slot already read: for good, bad, good the
            // third object moves to slot 1.
            objs[kept++] = obj;
        }
    }
    objs.SetCount(kept);
    if (report)
        for (StrMap<int>::Iter it(counts); it; ++it) {
            cstring text("Removed ");
            text << it.GetValue() << (it.GetValue() == 1 ? " object: " : " objects: ") << it.GetKey();
            AddWarning(text, true);
        }
    return removed;
}

void DeleteObjs(PtrTAry<DuTrans>& objs) {
    for (DuTrans* obj : objs)
        delete obj;
    objs.Empty();
}

} // namespace zel
