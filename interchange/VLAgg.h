#pragma once
// Photo textures with a camera record and tone curves: VLTxtAgg, a texture aggregate (pose, image
// size, focal length, a stored value, a reference point, one or three tone curves) that acts as a
// ProjCamera and follows object transforms; VLAgg, the object aggregate that stores one VLTxtAgg
// record per textured part as the plug "vlagg".
//
// VLTxtAgg record (32-bit fields): version 1, rotation x, y, z, w, translation x, y, z, scale,
// width, height, focal length, auxValue, refPoint x, y, z, curve count (1 or 3), per curve an entry
// count (511) and the entries. Read errors are ErrorX "VLTxtAgg::Read: " + "Invalid version",
// "Version too new", "Bad number of tone curves" or "Tone Curve data corrupt"; the aggregate is left
// partly read (version 0 after a version error; the curves read so far stay).
// "vlagg" plug: record count, then per record the texture's id in the file and its record. A
// texture id the file does not hold raises ErrorX "Corrupted VLAgg data". The writer writes a
// record only for a part texture whose VLTxtAgg the reader accepts (1 or 3 curves of 511 entries);
// the count is the records written.
//
// Reference counted like every aggregate (count 0 when made). One thread; no lock.

#include "interchange/DuTransPlugAgg.h"
#include "interchange/IntensityTable.h"
#include "platform/core/RefCounted.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/mesh/TxtInfoAgg.h"
#include "texture/ICameraMapping.h"

#include <cstdint>

namespace zel {

class BitStream;
class TxtInfo;
class HXMPlugFactory;

constexpr const char* kVLAggName = "vlagg";
constexpr const char* kVLReflectName = "Vellumin Info";
constexpr const char* kVLCorrupted = "Corrupted VLAgg data";

class VLTxtAgg final : public RefCounted<TxtInfoAgg>, public IAggCastable, public ProjCamera {
public:
    static constexpr int kCurveEntries = 511;

    VLTxtAgg() = default;
    static int GetAggID();
    static VLTxtAgg* GetOrCreate(TxtInfo* t);
    static int GetCurrentVersion() { return 1; }

    // The aggregate on `to` (made when absent) gets every field (the curves deep-copied).
    void Copy(TxtInfo& from, TxtInfo& to, TxtInfoCloneFlags flags) override;

    // The table of `channel` (0, 1, 2; one stored curve serves all three) for intensities
    // 0..maxVal; false for another channel or a curve count other than 1 and 3. ErrorX of the
    // table for a bad curve or maxVal.
    bool GetToneCurve(int channel, IntensityTable<float>& table, int maxVal);
    // Channel -1: the one curve; 0, 1, 2: three curves, that channel's a copy of `curve`. Any other
    // channel changes nothing.
    void SetToneCurve(int channel, TAry<float>& curve);
    void GetMatrices(ProjMat& proj, ViewMat& view) override;
    void GetImageRect(int& x0, int& y0, int& w, int& h) override;
    // Nothing for the unit transform; else the pose follows x (WorldTransform) and so does refPoint.
    void ApplyXForm(const CTransform& x);
    // Whether Read accepts what Write would write (1 or 3 curves of 511 entries).
    bool StorableQ() const;

    void Read(BitStream& s);
    void Write(BitStream& s) const;

    // Null for every id.
    void* CastTo(const GUID& iid) override;

    int32_t version = 1;
    CTransform transform; // camera to world
    int32_t width = 0;
    int32_t height = 0;
    float focalLength = -1.0f;
    float auxValue = -1.0f;
    TAry<TAry<float>> toneCurves;
    FVector refPoint;

private:
    ~VLTxtAgg() override = default;
};

class VLAgg final : public RefCounted<DuTransPlugAgg> {
public:
    static int GetAggID();
    static const char* GetAggName() { return kVLAggName; }
    static VLAgg* GetOrCreate(DuTrans* obj);
    // The number of the object's parts that have a texture.
    static int NumVLAggs(DuTrans* obj);
    // The textures of the object's parts, one entry per part with a texture, in part order.
    static void GetRelevantTxtInfo(DuTrans* obj, TAry<TxtInfo*>& out);

    // `to` gets a VLAgg when `from` has a part with a texture.
    void Copy(DuTriangCopyInfo& info, DuTrans* from, DuTrans* to) override;
    // Every distinct part texture's VLTxtAgg follows x once (textures without one are skipped).
    void ApplyXForm(DuTrans* obj, const CTransform& x) override;
    void Reflect(AggInfo& info) override;
    void Read(DuTrans* obj, BitStream& s, QBIHXMPlug* plug) override;
    void Write(DuTrans* obj, BitStream& s, QBOHXMPlug* plug) override;

private:
    ~VLAgg() override = default;
};

HXMPlugFactory* CreateVLPlugFactory();
void RegisterVLPlugFactory();

} // namespace zel
