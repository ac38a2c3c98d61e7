#pragma once
// Camera data of photo textures: CHalvornAgg, a texture aggregate holding a calibrated camera (pose,
// image size, focal length) that acts as a ProjCamera; CHalvornAggContainer, the object aggregate
// that stores the camera data of its part textures as the plug "HalvornAgg".
//
// CHalvornAgg record (32-bit fields): version 0 (skipped when read), rotation x, y, z, w, translation
// x, y, z, scale (floats), width, height (ints), focal length (float).
// "HalvornAgg" plug: version 0 (skipped), record count, then per record the texture's id in the
// history file and its CHalvornAgg record. A texture id the file does not hold raises ErrorX
// "Corrupted HalvornAgg data" (the records before it stay read); a count beyond the data ends in
// the stream's ErrorX; a negative count reads nothing.
//
// Reference counted: a new aggregate has count 0; the slot of its texture (object) takes the only
// reference and the Release that reaches 0 deletes it. One thread; no lock.

#include "interchange/DuTransPlugAgg.h"
#include "platform/core/RefCounted.h"
#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/mesh/TxtInfoAgg.h"
#include "texture/ICameraMapping.h"

#include <cstdint>

namespace zel {

class BitStream;
class TxtInfo;
class HXMPlugFactory;

constexpr const char* kHalvornAggName = "HalvornAgg";

// The matrices of a photo camera: view the inverse of `pose`; projection the perspective with the
// vertical angle 2 atan2(height / 2, focal) in degrees, aspect width / height (1.0 for a height
// below 1), near 10, far 500, zoom 1. Shared by the camera-data and VL texture aggregates.
void PhotoCameraMatrices(const CTransform& pose, int width, int height, float focal, ProjMat& proj,
                         ViewMat& view);
constexpr const char* kHalvornReflectName = "Halvorn Data";
constexpr const char* kHalvornCorrupted = "Corrupted HalvornAgg data";

class CHalvornAgg final : public RefCounted<TxtInfoAgg>, public IAggCastable, public ProjCamera {
public:
    CHalvornAgg() = default;
    static int GetAggID();
    // The aggregate of `t`, made (and put on `t`) when absent. `t` must not be null.
    static CHalvornAgg* GetOrCreate(TxtInfo* t);

    // The aggregate on `to` (made when absent) gets every field of this one.
    void Copy(TxtInfo& from, TxtInfo& to, TxtInfoCloneFlags flags) override;

    // Sets the pose, the image size and the focal length (the matrix cache is not touched).
    void Init(CTransform& pose, int w, int h, float focal);
    // The matrix cache becomes projection x view (GetMatrices).
    void Init();
    void GetImageRect(int& x0, int& y0, int& w, int& h) override;
    // view: the inverse of the pose; proj: perspective with the vertical angle
    // 2 atan2(height / 2, focal length) in degrees, aspect width / height (1.0 when height < 1),
    // near 10, far 500, zoom 1.
    void GetMatrices(ProjMat& proj, ViewMat& view) override;
    // The normalised image point of `p` through the matrix cache; Init() must have run after the
    // last change of the fields.
    FPoint Project(const FVector& p);

    void Write(BitStream& s) const;
    // Throws the stream's ErrorX at the end of the data.
    void Read(BitStream& s);

    // Null for every id.
    void* CastTo(const GUID& iid) override;

    CTransform transform; // camera to world
    float matrixCache[16] = {};
    int32_t width = 0;
    int32_t height = 0;
    float focalLength = -1.0f; // in pixels

private:
    ~CHalvornAgg() override = default;
};

class CHalvornAggContainer final : public RefCounted<DuTransPlugAgg> {
public:
    static int GetAggID();
    static const char* GetAggName() { return kHalvornAggName; }
    static CHalvornAggContainer* GetOrCreate(DuTrans* obj);

    // In part order, the texture (index) of every part whose texture carries a CHalvornAgg; a texture
    // on several parts comes once per part. The array is emptied first.
    static void GetTxtInfos(DuTrans* obj, PtrTAry<TxtInfo>& out);
    static void GetTxtInfos(DuTrans* obj, TAry<int>& parts);

    // The copy `to` gets a container.
    void Copy(DuTriangCopyInfo& info, DuTrans* from, DuTrans* to) override;
    void Reflect(AggInfo& info) override;
    void Read(DuTrans* obj, BitStream& s, QBIHXMPlug* plug) override;
    void Write(DuTrans* obj, BitStream& s, QBOHXMPlug* plug) override;

private:
    ~CHalvornAggContainer() override = default;
};

// A new HalvornPlugFactory with count 0; and the executable-init link's function that registers one.
HXMPlugFactory* CreateHalvornPlugFactory();
void RegisterHalvornPlugFactory();

} // namespace zel
