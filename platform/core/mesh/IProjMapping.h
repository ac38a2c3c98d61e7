#pragma once
// `IProjMapping`: a projective texture mapping kept by an object part (a camera mapping, for
// example): it ties the texture of the part to the geometry through a projection of 3-D points
// into the image, and follows edits of the image and of the object.
//
// Counting. The part's mapping slot holds a counted reference (ObjPart::SetMapping): AddRef and
// Release come first, and the Release that reaches 0 deletes the mapping. A mapping handed out
// through a plain pointer (CloneInto) has the count 0; the first holder takes the first reference.
//
// Operations after the counting, in this order: CastTo, CloneInto, Equals, GetName,
// ComputeTxtCoords, ApplyXForm, SetImageSize, Crop, Reframe, RotateImage, SameSizeQ, GetImageSize,
// AddMemUsage, the deleting destructor. Every one but ComputeTxtCoords is the implementation's;
// ComputeTxtCoords is the core's, built on the point projection that the implementation hands
// to the constructor. Not thread-safe.

#include "platform/core/Bits.h"
#include "platform/core/Guid.h"
#include "platform/core/RefPtr.h"
#include "platform/core/geom/Rect.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTrans;

// The interface id by which readers of stored mappings get the IProjMapping of an object.
inline constexpr GUID IID_IProjMapping = MakeGuid("{D116D3CA-5161-4829-AF91-9489508E6FDD}");

// The holding pointer that mapping factories answer: it holds one reference.
template <class T>
using objptr = refptr<T>;

class IProjMapping {
public:
    // The normalised image point (0..1 across the image) of a point in object coordinates.
    using PointProjection = FPoint (*)(IProjMapping& mapping, const FVector& p);

    virtual int AddRef() = 0;
    virtual int Release() = 0;

    // The interface of this mapping with the id, or null.
    virtual void* CastTo(const GUID* iid) = 0;
    // Stores a copy of the mapping in *out (count 0: the caller takes the first reference).
    virtual void CloneInto(IProjMapping** out) = 0;
    // Whether `other` (may be null) is a mapping equal to this one.
    virtual bool Equals(IProjMapping* other) = 0;
    // The kind of mapping as a display text.
    virtual const char* GetName() = 0;
    // Gives the live faces of part `part` of `obj` (only those whose id bit is set in `faces`; all
    // of them when `faces` is null) texture coordinates from the mapping: every corner of such a
    // face gets a new coordinate, the projection of its vertex's position. The object keeps
    // texture-coordinate triples afterwards (per-vertex coordinates become triples; faces of other
    // parts keep the coordinates they had, or get coordinate 0 when there were none). Nothing
    // changes when the mapping gave no point projection.
    virtual void ComputeTxtCoords(DuTrans* obj, int part, bitptr* faces);
    // The object was transformed by `x`: the mapping follows it. Answers 0.
    virtual float ApplyXForm(const CTransform& x) = 0;
    // The image was resampled from `oldSize` to `newSize`. Answers 0.
    virtual float SetImageSize(const IPoint& oldSize, const IPoint& newSize) = 0;
    // The image of `oldSize` was cut to its pixels [from, to). Answers 0.
    virtual float Crop(const IPoint& oldSize, const IPoint& from, const IPoint& to) = 0;
    // The image was placed at `place` into a new image of the size `canvas`, turned a quarter turn
    // first when `turn` is set.
    virtual void Reframe(const IPoint& canvas, const TRect<int>& place, bool turn) = 0;
    // The image was turned by `angle` (radians) about its centre moved by `offset`, into an image
    // of the size `newSize`.
    virtual void RotateImage(const IPoint& newSize, const FPoint& offset, float angle) = 0;
    // Whether the mapping's image size equals `size`.
    virtual bool SameSizeQ(const IPoint& size) = 0;
    virtual IPoint GetImageSize() = 0;
    // Adds the mapping's memory: bytes in use, bytes reserved, blocks.
    virtual void AddMemUsage(double& used, double& reserved, double& blocks) = 0;

protected:
    explicit IProjMapping(PointProjection projection = nullptr) : projection_(projection) {}
    IProjMapping(const IProjMapping&) = default;
    IProjMapping& operator=(const IProjMapping&) = default;
    virtual ~IProjMapping() = default;

private:
    PointProjection projection_;
};

} // namespace zel
