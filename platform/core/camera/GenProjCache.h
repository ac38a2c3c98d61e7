#pragma once
// `GenProjCache`: the projected vertex positions of one object for one camera, and
// `GenBackProjection`, the optional way back from the projected plane to the object.
//
// A cache is a value: constructed empty, copied, destroyed. Validate fills it from the camera's
// projection of the object. Its data are public, as the callers read them directly:
// - object: the object it was validated for (not owned), null when empty;
// - back: the camera's back-projection (counted), or null;
// - status flag 1 (validQ): the cache holds a projection of `object` for a camera;
// - status flag 2 (depthsQ): the projected points carry real depths (negative in front of the
//   camera, smaller for nearer points, affine across the projected plane); without it the depths are
//   placeholders;
// - corners: per face id, the indices of the face's three corner points (negative: that corner has
//   no projected point);
// - points: the projected points {x, y in the projected plane, depth}.
// Not thread-safe; one thread per cache.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/camera/GenCamera.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTrans;

// Maps a projected point back into the object's own space. Counted like GenCamera (AddRef and
// Release first, plain count, deleted at 0).
class GenBackProjection {
public:
    GenBackProjection() = default;
    GenBackProjection(const GenBackProjection&) = delete;
    GenBackProjection& operator=(const GenBackProjection&) = delete;

    virtual void AddRef() { ++refs_; }
    virtual void Release() {
        if (--refs_ == 0) delete this;
    }
    // p = {x, y in the projected plane, depth} becomes the object-space point it stands for.
    virtual void BackProject(FVector& p) = 0;
    virtual ~GenBackProjection() = default;

private:
    int refs_ = 0;
};

class GenProjCache {
public:
    using zel_relocatable = void; // pointers, arrays and a refptr: arrays may move it bytewise

    // Fills the cache for `obj` seen by `camera`. A null camera or object, or a projection that the
    // camera refuses, leaves the cache empty (object null, both flags clear). Answers validQ().
    bool Validate(GenCamera* camera, DuTrans* obj);
    // Back to the empty state.
    void Clear();

    bool validQ() const { return valid; }
    bool depthsQ() const { return withDepths; }

    DuTrans* object = nullptr;
    refptr<GenBackProjection> back;
    bool valid = false;      // status flag 1
    bool withDepths = false; // status flag 2
    TAry<IVector> corners;   // per face id
    TAry<FVector> points;    // {x, y, depth}
};

} // namespace zel
