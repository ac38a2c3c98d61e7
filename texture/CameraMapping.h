#pragma once
// `CameraMapping`: the one implementation of ICameraMapping, with the photo camera (ProjCamera)
// and storage as named fragments (WithFragments).
//
// Stored classes. The fragment factory knows four class names: "CamMap" (this mapping) and three
// older ones, "CameraMap", "Projective1" and "Projective", whose objects read their older
// fragments and behave like "CamMap" in everything else. All four are this C++ class, told apart
// by the stored class they read; so the factory names every one of them "CamMap" (the first name
// registered), every mapping writes the "CamMap" fragments, and an older mapping written back reads
// as "CamMap". A clone is always "CamMap".
//
// Fragments (every field 32 bits: floats as their single-precision bits, ints two's complement):
// - "CamMap": aspectRoot, fovTan, x0, y0, x1, y1, width, height, the rotation quaternion
//   {x, y, z, w}, the translation x, y, z, the scale;
// - "3.WithPins" (only with pins): the count, then per pin u, v, x, y, z, weight;
// - read only: "WithPins" (u, v), "WithPins2" (u, v, x, y, z), "CameraMap", "Projective1",
//   "Projective" (see CameraMappingFragments.cpp).
//
// Counting: a plain count, 0 for a new object; the Release that reaches 0 deletes it. The pin
// buffer may be borrowed (a non-null buffer of capacity 0, set through the pins id): it is then
// neither counted by AddMemUsage nor freed. Not thread-safe.

#include "platform/core/Fragments.h"
#include "platform/core/TAry.h"
#include "texture/ICameraMapping.h"

namespace zel {

// The stored classes a camera mapping reads (see above).
enum class CameraMappingClass : uint8_t { CamMap, CameraMap, Projective1, Projective };

class CameraMapping final : public ICameraMapping, public ProjCamera, public WithFragments {
public:
    explicit CameraMapping(CameraMappingClass storedClass = CameraMappingClass::CamMap);
    CameraMapping(const CameraMapping& other); // a "CamMap" copy of every field, count 0
    CameraMapping& operator=(const CameraMapping&) = delete;
    ~CameraMapping() override;

    // ---- IProjMapping ----
    int AddRef() override;
    int Release() override;
    void* CastTo(const GUID* iid) override;
    void CloneInto(IProjMapping** out) override;
    bool Equals(IProjMapping* other) override;
    const char* GetName() override;
    float ApplyXForm(const CTransform& x) override;
    float SetImageSize(const IPoint& oldSize, const IPoint& newSize) override;
    float Crop(const IPoint& oldSize, const IPoint& from, const IPoint& to) override;
    void Reframe(const IPoint& canvas, const TRect<int>& place, bool turn) override;
    void RotateImage(const IPoint& newSize, const FPoint& offset, float angle) override;
    bool SameSizeQ(const IPoint& size) override;
    IPoint GetImageSize() override;
    void AddMemUsage(double& used, double& reserved, double& blocks) override;

    // ---- ICameraMapping ----
    FPoint Project(const FVector& p) override;
    objptr<ICameraMapping> Clone() override;
    bool Compare(IProjMapping* other) override;
    CTransform* GetTransform() override;
    void SetTransform(const CTransform& t) override;
    float GetFieldOfView() override;
    void SetFieldOfView(float degrees) override;
    FVector ProjectWithDepth(const FVector& p) override;
    float GetFocalLength() override;
    TRect<float> GetFrameRect() override;
    void ReadParameters(BitStream& stream) override;

    // ---- ProjCamera ----
    void GetImageRect(int& x0, int& y0, int& width, int& height) override;
    void GetMatrices(ProjMat& proj, ViewMat& view) override;

    // ---- WithFragments ----
    void* CastTo(const GUID& iid) override { return CastTo(&iid); }
    // Takes a fragment of the stored class (see above); answers whether it took it. ErrorX when
    // the fragment ends early.
    bool Read(FragmentRecord& fragment) override;
    void Write(FragmentList& fragments) override;

    // ---- Read access (the fields as they are) ----
    CameraMappingClass GetStoredClass() const { return storedClass_; }
    float GetAspectRoot() const { return aspectRoot_; }
    float GetFovTan() const { return fovTan_; }
    // x0, y0, x1, y1.
    const float* GetWindow() const { return window_; }
    const TAry<Pin>& GetPins() const { return pins_; }
    bool CacheValidQ() const { return cacheValid_ != 0; }

    // Sets up a new mapping for an image of `size` (CreateCameraMapping).
    void InitForImage(const IPoint& size);

private:
    enum { kX0, kY0, kX1, kY1 };
    // The common part of Reframe and RotateImage: a frame centred on the optical axis that reaches
    // hx pixels to either side and hy pixels up and down, for an image of `newSize` seen with the
    // focal length `focal` (pixels). Sets aspectRoot, fovTan and the image size and clears the
    // cache; answers the frame units per pixel (sx, sy), from which the caller sets the window.
    void SetCentredFrame(float focal, float hx, float hy, const IPoint& newSize, float& sx, float& sy);
    // The older parameter block: the rotation is stored inverted.
    bool OlderParametersQ() const { return storedClass_ != CameraMappingClass::CamMap; }

    // Fragment readers (CameraMappingFragments.cpp).
    friend struct CameraMappingReaders;
    void ReadCamMap(BitStream& s);
    void ReadCameraMap(BitStream& s);
    void ReadProjective1(BitStream& s);
    void ReadProjective(BitStream& s);
    bool ReadPins(BitStream& s, int pinVersion);

    TAry<Pin> pins_;
    float aspectRoot_ = 0.0f;
    float fovTan_ = 0.0f;
    float window_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    IPoint imageSize_;
    CTransform transform_;
    float matrixCache_[16] = {};
    uint8_t cacheValid_ = 0;
    int refs_ = 0;
    CameraMappingClass storedClass_;
};

} // namespace zel
