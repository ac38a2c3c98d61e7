#pragma once
// `TxtBBoxInfo`: for every texture (the part's TXT_TEXTURE slot) that the faces of a list of objects
// use, the box of texture space the faces cover and the world and texture-space area that use it.
// On that measure: cropping textures to their boxes with the coordinates moved into the crops
// (Clip, AdjTxtCoords, ApplyMap), shrinking textures to a share of their pixels taking first from
// those that spend the most pixels on the least surface (UpdateCoverage, ScaleCoverage), and
// resampling textures above a maximum size (ClipMaxSize).
//
// A texture that repeats along u (v) has each face moved by whole repeats so that its smallest
// coordinate lies in the first repeat; the coordinates move the same way when they are adjusted, and
// a coordinate that faces move by different repeats (or that faces of parts with different textures
// share) is split. Without repeat, coordinates are clamped to 0..1 for the measure.
//
// Records hold references on their textures (or crops); the objects must outlive the object, which
// lives for one operation. A texture without image counts 0 x 0 and is never cropped or resampled.
// Not thread-safe.

#include "platform/core/Maps.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/TxtInfo.h"

#include <cstdint>

namespace zel {

class DuTrans;
struct DuFace;

struct TxtBBoxRecord {
    float minU, minV, maxU, maxV;
    refptr<TxtInfo> txt;
    float scaleU = 1, scaleV = 1, offsetU = 0, offsetV = 0;
    double worldArea = 0;
    double txtArea = 0; // twice the texture-space area
    uint8_t flag = 0;

    bool BoxEmptyQ() const { return !(maxU >= minU && maxV >= minV); }
};

using TxtCloneMap = PtrMap<TxtInfo, refptr<TxtInfo>>;

class TxtBBoxInfo {
public:
    struct ClipInfo {
        double key;  // pixels per unit of surface, inverted: the smallest is reduced first
        int heapPos; // -1 outside the heap
        TxtBBoxRecord* rec;
        double area; // the pixel area the texture is to get
    };

    // Forgets the records, copies the list and measures the boxes (only selected textures with
    // `selectedOnly`).
    void Init(aryptr<DuTrans*> objects, bool selectedOnly);
    // Textures with power-of-two sides keep power-of-two sides when cropped or reduced.
    void SetPowerOfTwo(bool on) { powerOfTwo_ = on; }

    void Clip(TxtCloneMap& map);
    void AdjTxtCoords();
    static void ApplyMap(aryptr<DuTrans*> objects, TxtCloneMap& map);

    void ResetCoverage();
    void UpdateCoverage();
    void ScaleCoverage(float factor);
    void SetArea(ClipInfo& info, double area);
    void ClipMaxSize(const IPoint& maximum);

    TPBBox<float> GetBBox(TxtInfo* t) const;
    double GetTotalArea() const;
    double GetUnusedPercentage() const;

    int NumRecords() const { return records_.Count(); }
    const TxtBBoxRecord& Record(int i) const { return records_[i]; }

private:
    // The record of a face's part texture, or null.
    TxtBBoxRecord* RecordOf(DuTrans* obj, const DuFace* f, int* part = nullptr);
    void AdjObject(DuTrans* obj);

    PtrMap<TxtInfo, int> index_;
    TAry<TxtBBoxRecord> records_;
    TAry<DuTrans*> objects_;
    uint8_t powerOfTwo_ = 0;
};

// The three operations, each inside a MappingGuard over the objects.
void RemoveUnusedPixels(aryptr<DuTrans*> objects, bool selectedOnly, bool powerOfTwo);
void ReduceTextures(aryptr<DuTrans*> objects, float factor, bool selectedOnly, bool powerOfTwo);
void ClipMaxTextureSize(aryptr<DuTrans*> objects, const IPoint& maximum, bool selectedOnly);

} // namespace zel
