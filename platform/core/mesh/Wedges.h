#pragma once
// `Wedges`: the face corners of an object grouped by the stored normal they use. A wedge is every
// corner whose per-face normal index (ObjNorms::normIdx) names the same stored normal; its first
// corner is the first met in face-list order, corner 0 to 2.
//
// Plain data filled by ComputeWedges; the corners name faces of the object and stay valid until
// its faces change. Not thread-safe.

#include "platform/core/TAry.h"

namespace zel {

class DuTrans;
struct DuFace;

class Wedges {
public:
    struct Corner {
        DuFace* face = nullptr;
        int corner = 0;
    };
    struct Wedge {
        int normIdx = -1; // the stored-normal index of the wedge's corners
        int first = 0;    // its corners are corners[first .. first + count - 1]
        int count = 0;
    };

    // Groups the corners of every live face of `obj` by their normal index. Corners whose index is
    // negative, or whose face has no index triple, belong to no wedge. Nothing for a null object.
    void ComputeWedges(const DuTrans* obj);

    TAry<Wedge> wedges;
    TAry<Corner> corners;
};

} // namespace zel
