#pragma once
// `ObjNorms`: the normal set of an object: smoothing angle and a second setting, smoothing-group
// ids, normal index triples, stored normals and face normals.
//
// Faces are smooth across an edge when their smoothing-group ids share a bit; without ids, when the
// angle between their normals is at most the smoothing angle (degrees; 0 means no smoothing
// information). A smoothing angle of 180 or more without ids gives one normal per vertex, stored at
// the vertex id. Arrays are indexed by face id (smoothIds, normIdx, faceNormals) or by normal index
// (normals); each may be empty. The set belongs to one DuTrans (its owner), whose mesh it reads.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

#include <cstdint>

namespace zel {

class DuTrans;
struct DuFace;

class ObjNorms {
public:
    explicit ObjNorms(DuTrans* owner) : owner_(owner) {}
    ObjNorms(const ObjNorms&) = delete;
    // Copies every field but the owner.
    ObjNorms& operator=(const ObjNorms& o);

    // Face normals of every live face (unit length; zero for a degenerate face). With `onlyIfInvalid`
    // nothing happens while they are valid.
    void ComputeFaceNorms(bool onlyIfInvalid);
    // Face normals, then the stored normals and the normal index triples by the smoothing rules.
    // With `onlyIfInvalid` nothing happens while the stored normals are valid.
    void ComputeNorms(bool onlyIfInvalid);
    // The three corner normals of a face: the stored ones when valid, else the face normal, else the
    // normal computed from the positions.
    void GetNormals(const DuFace* f, FVector& n0, FVector& n1, FVector& n2) const;
    // Whether the object carries smoothing information.
    bool HasNormalsQ() const { return angle != 0.0f || !smoothIds.EmptyQ(); }
    // Whether normals are stored: computed or read normals, their index triples, or the current mark.
    bool StoredQ() const { return normalsValid || !normIdx.EmptyQ() || !normals.EmptyQ(); }
    // Neither stored normals nor smoothing information: such an object has no creases.
    bool NoNormalsQ() const { return !StoredQ() && !HasNormalsQ(); }
    void Invalidate() {
        normalsValid = false;
        faceNormalsValid = false;
    }

    float angle = 0.0f;        // smoothing angle in degrees, 0 unset
    float second = 0.0f;       // the setting kept after the angle; no computation here reads it
    TAry<uint32_t> smoothIds;  // smoothing-group mask per face id
    TAry<IVector> normIdx;     // normal index per corner, per face id
    TAry<FVector> normals;     // stored normals
    TAry<FVector> faceNormals; // unit normal per face id
    bool normalsValid = false;
    bool faceNormalsValid = false;
    // The face normals were refined to reproduce the stored normals (MaybeRefineFaceNormals); kept
    // by the one who refines, read by nothing here.
    bool faceNormalsRefined = false;

private:
    friend class DuTrans;
    DuTrans* owner_;
};

} // namespace zel
