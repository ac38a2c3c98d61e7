#pragma once
// Object presets: a DuTransTransition is a Transition bound to one scene object that carries
// preset items; each item saves one part of the object's state and can put it back:
//   XFormPreset    "xform"    OBJ_TRANSFORM         the object's transform;
//   GeometryPreset "geometry" OBJ_GEOMETRY          the vertex positions;
//   PartsPreset    "parts"    OBJ_TEXTURE_POINTERS  per part name: texture, environment map (the
//                                                    part's light-map slot) and bump map.
// The presets of one object live in its presets aggregate (DuTransMultiState.h). Presets that cover
// a common channel and are not nested are made XOR partners (RebuildXOrs). Nothing happens to the
// object when a preset changes state; the aggregate applies them.
//
// Items and presets are counted (RefObjBase, count 0 at creation); a preset holds one reference per
// item. Neither holds its object (the object owns the aggregate that owns them). GeometryPreset's
// vertex hooks follow the object's vertex edits; edits given a recorder are recorded as
// GeometryPresetResizeAction / GeometryPresetRemapAction, which hold a reference of their item.
// One thread; no lock.

#include "framework/ObjChannels.h"
#include "platform/core/CString.h"
#include "platform/core/Guid.h"
#include "platform/core/RefObj.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/TxtInfo.h"
#include "undo/Transition.h"

namespace zel {

class BitStream;
class DuTrans;
struct DuVert;
struct PropDupInfo;
class ObjActionRecorder;
class QBIHXMPlug;
class QBOHXMPlug;

class Preset : public RefObjBase, public WithCastTo {
public:
    Preset(const ObjMask& channels, DuTrans* obj) : channels_(channels), obj_(obj) {}

    virtual void Save() = 0;
    virtual void Restore() = 0;
    virtual cstring Describe() { return cstring(); }
    // Reads the kind's data (the tag was read already); ErrorX when the data ends early.
    virtual void Read(BitStream& s, QBIHXMPlug* plug) = 0;
    // Writes the tag and the kind's data.
    virtual void Write(BitStream& s, QBOHXMPlug* plug) = 0;
    virtual void RemapVertProps(aryptr<DuVert*>&, aryptr<int>&, ObjActionRecorder*) {}
    virtual void SetNumVertProps(int, bool, ObjActionRecorder*) {}
    virtual void DupVertProps(aryptr<PropDupInfo>&, ObjActionRecorder*) {}
    virtual void DupVertProps(aryptr<int>&, ObjActionRecorder*) {}
    // A new item of the same kind and data bound to `obj` (count 0).
    virtual Preset* Clone(DuTrans* obj) = 0;
    virtual void AddMemUsage(double& used, double& allocated, double& blocks) const = 0;
    virtual void ApplyXForm(const CTransform&) {}

    void* CastTo(const GUID&) override { return nullptr; }
    const ObjMask& GetChannels() const { return channels_; }
    DuTrans* GetObj() const { return obj_; }
    void SetObj(DuTrans* obj) { obj_ = obj; }

protected:
    ObjMask channels_;
    DuTrans* obj_;
};

class XFormPreset final : public Preset {
public:
    static constexpr double kMemBytes = 64;
    explicit XFormPreset(DuTrans* obj) : Preset(OBJ_TRANSFORM, obj) {}
    void Save() override;
    void Restore() override;
    void Read(BitStream& s, QBIHXMPlug* plug) override;
    void Write(BitStream& s, QBOHXMPlug* plug) override;
    Preset* Clone(DuTrans* obj) override;
    void AddMemUsage(double& used, double& allocated, double& blocks) const override;
    void ApplyXForm(const CTransform& t) override;

    CTransform xform; // the default transform until Save or Read
};

class GeometryPreset final : public Preset {
public:
    static constexpr double kMemBytes = 48;
    static constexpr double kPositionBytes = 12;
    explicit GeometryPreset(DuTrans* obj) : Preset(OBJ_GEOMETRY, obj) {}
    void Save() override;
    // Only when the object has exactly as many positions as were saved.
    void Restore() override;
    void Read(BitStream& s, QBIHXMPlug* plug) override;
    // Place i of the write plug gets the saved position of the vertex stored there; when the
    // places do not match the saved positions, these go out in saved order.
    void Write(BitStream& s, QBOHXMPlug* plug) override;
    void RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& oldIds, ObjActionRecorder* rec) override;
    void SetNumVertProps(int n, bool init, ObjActionRecorder* rec) override;
    void DupVertProps(aryptr<PropDupInfo>& infos, ObjActionRecorder* rec) override;
    void DupVertProps(aryptr<int>& sources, ObjActionRecorder* rec) override;
    Preset* Clone(DuTrans* obj) override;
    void AddMemUsage(double& used, double& allocated, double& blocks) const override;
    void ApplyXForm(const CTransform& t) override;

    TAry<FVector> positions;

private:
    void RecordAppend(ObjActionRecorder* rec, int oldCount);
};

// One record of a PartsPreset: a part name and its three texture slots (a reference each).
struct PartRecord {
    using zel_relocatable = void;
    cstring name;
    refptr<TxtInfo> texture, envMap, bumpMap;
};

class PartsPreset final : public Preset {
public:
    static constexpr double kRecordBytes = 16;
    static const GUID& GetIID(); // {00225545-CADC-4411-BBF4-E6A43B420F8A}
    explicit PartsPreset(DuTrans* obj) : Preset(OBJ_TEXTURE_POINTERS, obj) {}
    void* CastTo(const GUID& iid) override;
    // The first part of every name (empty names are skipped).
    void Save() override;
    void Restore() override;
    cstring Describe() override;
    void Read(BitStream& s, QBIHXMPlug* plug) override;
    void Write(BitStream& s, QBOHXMPlug* plug) override;
    Preset* Clone(DuTrans* obj) override;
    void AddMemUsage(double& used, double& allocated, double& blocks) const override;

    TAry<PartRecord> records;
};

class DuTransTransition : public Transition {
public:
    static const GUID& GetIID(); // {6EF60A3C-DF8C-400E-97E5-A26F4248A9FB}
    // The preset a transition is, or null.
    static DuTransTransition* From(Transition* t);

    // State on, no name, no items.
    explicit DuTransTransition(DuTrans* obj);
    // The Transition copy bound to `obj`, with the items cloned for it (null clones skipped).
    DuTransTransition(const DuTransTransition& o, DuTrans* obj);

    void* CastTo(const GUID& iid) override;
    DuTransTransition* Clone(DuTrans* obj) const { return new DuTransTransition(*this, obj); }

    // Covers `channels`: drops every item first when `dropAll`, otherwise the items with a bit
    // outside `channels`; makes (and saves) the missing kinds in the order transform, geometry,
    // parts; then RebuildXOrs.
    void SetChannels(const ObjMask& channels, bool dropAll);
    ObjMask GetChannels() const;
    void RestoreData();
    // Dissolves the preset's XOR links, then links it with every preset of its object's aggregate
    // that shares a channel and is neither its ancestor nor its descendant.
    void RebuildXOrs();
    // `out` is emptied first.
    void GetChildren(RefTAry<DuTransTransition>& out) const;
    void GetXOrs(RefTAry<DuTransTransition>& out) const;
    // Appends every non-null texture of the parts records and the record's name (parallel arrays).
    void GetSourceTextures(RefTAry<TxtInfo>& textures, TAry<cstring>& names) const;
    // Drops null items; this preset when items remain, null otherwise.
    DuTransTransition* Fix();
    void AddMemUsage(double& used, double& allocated, double& blocks) const;
    void ApplyXForm(const CTransform& t);

    RefTAry<Preset>& GetItems() { return items_; }
    const RefTAry<Preset>& GetItems() const { return items_; }
    DuTrans* GetObj() const { return obj_; }

private:
    RefTAry<Preset> items_;
    DuTrans* obj_;
};

} // namespace zel
