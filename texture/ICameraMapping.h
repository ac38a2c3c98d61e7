#pragma once
// The camera mapping of a photograph used as a texture: `ICameraMapping` (over the core's
// IProjMapping), the photo camera `ProjCamera`, and the `Pin` records that tie 3-D points to image
// points.
//
// The camera model. The full camera frame spans [0, aspectRoot] horizontally and
// [0, 1 / aspectRoot] vertically in frame units (area 1; aspectRoot squared is its width over its
// height). fovTan is the tangent of half the horizontal angle of view (half the frame width over the
// focal length); fovTan 0 or less (or NaN) makes the camera orthographic. The image covers the
// window (x0, y0, x1, y1) of the frame: pixel (0, 0) lies at (x0, y0), pixel (width, height) at
// (x1, y1). The transform maps object coordinates to camera coordinates; the camera looks along -z.
//
// Every float in these operations is single precision. Implemented by one class, CameraMapping
// (texture/CameraMapping.h); not thread-safe (Project fills a cache).

#include <cstdint>

#include "platform/core/BitStream.h"
#include "platform/core/Guid.h"
#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Rect.h"
#include "platform/core/mesh/IProjMapping.h"

namespace zel {

// Interface ids a camera mapping answers through CastTo (every other id gives null).
inline constexpr GUID IID_ICameraMapping = MakeGuid("{11B3C3FA-08C2-46E2-BBDA-C3A5EB1BA30D}");
// The id Equals casts the other mapping with (answered with the mapping).
inline constexpr GUID IID_CameraMappingEquals = MakeGuid("{FF89D1F8-5963-4D56-944E-8E2CD303C58E}");
// A further id answered with the mapping.
inline constexpr GUID IID_CameraMappingObject = MakeGuid("{8D52E911-85D0-4A78-83FA-2D1796447F94}");
// Answered with the mapping's pin array (TAry<Pin>*).
inline constexpr GUID IID_CameraMappingPins = MakeGuid("{39695835-84FF-4974-86BC-EB3B561ACA16}");

// A 3-D point tied to an image point.
struct Pin {
    float x = 0.0f, y = 0.0f, z = 0.0f; // the 3-D point
    float u = 0.0f, v = 0.0f;           // the matching image point
    int32_t id = 0;                     // -1 when read from a stream
    float weight = 1.0f;                // 1.0 when the stream has none
};

// Near and far distances of the photo camera's projection.
inline constexpr float kCameraNear = 10.0f;
inline constexpr float kCameraFar = 500.0f;

// A camera that gives its image rectangle and its projection and view matrices.
class ProjCamera {
public:
    // (0, 0, width, height) of the image in pixels.
    virtual void GetImageRect(int& x0, int& y0, int& width, int& height) = 0;
    // The projection (near kCameraNear, far kCameraFar) and the view matrix of the camera.
    virtual void GetMatrices(ProjMat& proj, ViewMat& view) = 0;

protected:
    ~ProjCamera() = default;
};

class ICameraMapping : public IProjMapping {
public:
    // The normalised image point of `p`: (0, 0) at pixel (0, 0), (1, 1) at pixel (width, height).
    virtual FPoint Project(const FVector& p) = 0;
    // A new "CamMap" mapping with a copy of every field (the pins copied to their count), holding
    // one reference.
    virtual objptr<ICameraMapping> Clone() = 0;
    // Field-by-field equality with another camera mapping (reached through `other`'s CastTo); false
    // for null and for mappings of other kinds. Pin ids and weights are not compared; two floats
    // are equal when neither is less than the other.
    virtual bool Compare(IProjMapping* other) = 0;
    // The transform (object to camera); the pointer stays valid while the mapping lives.
    virtual CTransform* GetTransform() = 0;
    virtual void SetTransform(const CTransform& t) = 0;
    // Half the horizontal angle of view, in degrees.
    virtual float GetFieldOfView() = 0;
    virtual void SetFieldOfView(float degrees) = 0;
    // The normalised image point of `p` and its depth (-1 / w).
    virtual FVector ProjectWithDepth(const FVector& p) = 0;
    // The focal length in pixels of the image.
    virtual float GetFocalLength() = 0;
    // The full frame in image pixels: left, top, right, bottom.
    virtual TRect<float> GetFrameRect() = 0;
    // Reads rotation, translation and scale as a "CamMap" fragment holds them (older mappings:
    // the older parameter block, whose rotation is inverted). ErrorX at the end of the data.
    virtual void ReadParameters(BitStream& stream) = 0;

protected:
    explicit ICameraMapping(PointProjection projection) : IProjMapping(projection) {}
    ICameraMapping(const ICameraMapping&) = default;
    ~ICameraMapping() override = default;
};

// A new "CamMap" mapping for an image of `size` pixels: aspectRoot = width / sqrt(width x height)
// (1 for an image without area), the window the whole frame, the identity transform, a field of
// view of 20 degrees. Holds one reference.
objptr<ICameraMapping> CreateCameraMapping(const IPoint& size);

// The camera's position in object coordinates: the inverse of the transform applied to the origin.
const FVector GetCameraPosition(ICameraMapping* mapping);

} // namespace zel
