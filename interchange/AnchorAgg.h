#pragma once
// AnchorAgg: up to eight coloured stitching anchors of an object (points in object coordinates),
// a model transform and a word of flags, stored as the plug "orv_town_info", following the object
// through copies and transforms, with an undo record on the channel "Stitching Info".
//
// Plug data (32-bit fields): version 2, flags, anchor count (PutSig32), per anchor x, y, z (floats)
// and colour (int), then (version 2) rotation x, y, z, w, translation x, y, z and scale. Versions 0
// and 1 have no transform (it becomes the unit one); a version above 2 raises ErrorX "Orv Info too
// new". A negative count reads no anchor; a count beyond the data ends in the stream's ErrorX (the
// anchors are appended as they arrive). Reference counted like every aggregate (count 0 when made).
// One thread; no lock.

#include "interchange/DuTransPlugAgg.h"
#include "platform/core/RefCounted.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"

#include <cstdint>

namespace zel {

class HXMPlugFactory;
class ObjUndo;
class SceneHost;
class VirtRenderer;

constexpr const char* kAnchorAggName = "orv_town_info";
constexpr const char* kAnchorReflectName = "Anchors";
constexpr const char* kAnchorTooNew = "Orv Info too new";
// The colours of new anchors, in the order they are handed out (24-bit RGB).
constexpr int32_t kAnchorColors[8] = {0x000000, 0xFE0000, 0x00FE00, 0x0000FE,
                                      0xFEFE00, 0x00FEFE, 0xFE00FE, 0xF0F0F0};
// Screen distance within which a click picks an existing anchor.
constexpr float kAnchorPickDistance = 15.0f;

struct Anchor {
    float x = 0.0f, y = 0.0f, z = 0.0f; // object coordinates
    int32_t color = 0;                  // 24-bit RGB
};

class AnchorAgg final : public RefCounted<DuTransPlugAgg> {
public:
    AnchorAgg() = default;
    static int GetAggID();
    static const char* GetAggName() { return kAnchorAggName; }
    static AnchorAgg* GetOrCreate(DuTrans* obj);

    TAry<Anchor>& GetAnchors() { return anchors_; }
    bool GetFlags(int mask) const { return (flags_ & mask) != 0; }
    void SetFlags(int mask, bool on);
    CTransform& GetModelTransform() { return model_; }

    // The first colour of the table no anchor has; false with fewer than 0 or more than 7 anchors
    // or when all are in use.
    bool GetNextAnchorColor(int& color) const;
    // The anchor under `p` (object coordinates) on `renderer`: an anchor whose screen position lies
    // within kAnchorPickDistance of p's becomes the last and its index is answered; otherwise a new
    // anchor with the next colour is appended (its index answered), or -1 when none is left.
    static int GetOrCreateAnchor(VirtRenderer& renderer, DuTrans* obj, const FVector& p);

    // Anchors, flags and model transform of `from` on this one.
    void CopyFrom(const AnchorAgg& from);
    // Field-by-field equality (counts, positions, colours, flags, transform).
    bool SameQ(const AnchorAgg& other) const;

    void Copy(DuTriangCopyInfo& info, DuTrans* from, DuTrans* to) override;
    void Copy(DuTrans* from, DuTrans* to) override;
    void AddMemUsage(double& used, double& reserved, double& blocks) const override;
    void ApplyXForm(DuTrans* obj, const CTransform& x) override;
    void Reflect(AggInfo& info) override;
    void Read(DuTrans* obj, BitStream& s, QBIHXMPlug* plug) override;
    void Write(DuTrans* obj, BitStream& s, QBOHXMPlug* plug) override;

private:
    ~AnchorAgg() override = default;
    TAry<Anchor> anchors_;
    int32_t flags_ = 0;
    CTransform model_;
};

// The undo record of "Stitching Info" for `host` (may be null), count 0: per object a copy of its
// AnchorAgg (null when it had none).
ObjUndo* CreateAnchorUndo(SceneHost* host);
// The executable-init links' functions: the plug factory, and the undo record's registration.
HXMPlugFactory* CreateAnchorPlugFactory();
void RegisterAnchorPlugFactory();
void RegisterAnchorUndo();

} // namespace zel
