#pragma once
// `TxtCoordFinder`: the texture coordinate that belongs to a 3-D point near a corner of an object's
// face, found on the faces around the corner that share its part (so a seam between parts is never
// crossed). Holds a temporary vertex flag and a temporary face flag of the object's mesh for its
// whole life; every FindTxtCoord clears what it flagged before it returns. Made for one object,
// which must outlive it. Not thread-safe.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuTriang.h"

namespace zel {

class DuTrans;
struct DuFace;
struct DuEFace;

class TxtCoordFinder {
public:
    static constexpr int kInitialFaces = 10;

    explicit TxtCoordFinder(DuTrans* obj);
    TxtCoordFinder(const TxtCoordFinder&) = delete;
    TxtCoordFinder& operator=(const TxtCoordFinder&) = delete;

    // The coordinate of `p` in the face nearest to it among the faces reached from the corner's face
    // across edges, through faces of the same part with a vertex closer to the corner's vertex than
    // `p`; the corner's own coordinate when no face qualifies. The corner's vertex is its face's
    // vertex at the corner's index.
    FPoint FindTxtCoord(const FVector& p, DuEFace* corner);

private:
    FPoint CornerCoord(const DuFace* f, int corner) const;

    TAry<DuFace*> faces_;
    DuTrans* obj_;
    TempVertFlag vertFlag_;
    TempFaceFlag faceFlag_;
};

} // namespace zel
