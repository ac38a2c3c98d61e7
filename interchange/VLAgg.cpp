/*
 * Keeps camera and tone-curve data on textures and moves it through copying, transforms and the
 * history file. The data itself sits in VLTxtAgg on each texture; VLAgg on the object holds no
 * fields and reaches the textures through the object's parts whenever it transforms, reads or
 * writes. VLTxtAgg::Read and Write must keep the same field order, since nothing in the record
 * labels its fields. VLAgg::Write filters with StorableQ first, so that the curve counts it writes
 * pass the checks in Read.
 */
#include "interchange/VLAgg.h"

#include "interchange/AggPlugs.h"
#include "interchange/AggSlots.h"
#include "interchange/HalvornAgg.h"
#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/file/HistFilePlug.h"
#include "undo/PlugFactoryImpl.h"

#include <string>

namespace zel {

namespace {

constexpr int kOneCurve = 1;
constexpr int kThreeCurves = 3;
constexpr int kAllChannels = -1;

[[noreturn]] void ReadFails(const char* what) {
    throw ErrorX(std::string("VLTxtAgg::Read: ") + what);
}

bool ChannelQ(int channel) {
    return channel >= 0 && channel < kThreeCurves;
}

} // namespace

// ---- VLTxtAgg ----

int VLTxtAgg::GetAggID() {
    // The static registers the aggregate on the first call only; later calls answer the same id.
    static const int id = TxtInfo::RegisterAgg();
    return id;
}

VLTxtAgg* VLTxtAgg::GetOrCreate(TxtInfo* t) {
    return GetOrCreateAgg<VLTxtAgg>(t);
}

void VLTxtAgg::Copy(TxtInfo&, TxtInfo& to, TxtInfoCloneFlags) {
    VLTxtAgg* c = GetOrCreate(&to);
    // When `to` already holds this very aggregate, there is nothing to copy.
    if (c == this) return;
    c->version = version;
    c->transform = transform;
    c->width = width;
    c->height = height;
    c->focalLength = focalLength;
    c->auxValue = auxValue;
    c->toneCurves = toneCurves;
    c->refPoint = refPoint;
}

bool VLTxtAgg::GetToneCurve(int channel, IntensityTable<float>& table, int maxVal) {
    // The channel is checked first, so channel 3 fails even when a single curve serves all the
    // channels.
    if (!ChannelQ(channel)) return false;
    const TAry<float>* curve = nullptr;
    if (toneCurves.Count() == kOneCurve)
        curve = &toneCurves[0];
    else if (toneCurves.Count() == kThreeCurves)
        curve = &toneCurves[channel];
    else
        return false;
    table.Set_C_to_I(*curve, false);
    table.SetMaxVal(maxVal, true);
    return true;
}

void VLTxtAgg::SetToneCurve(int channel, TAry<float>& curve) {
    if (channel == kAllChannels) {
        toneCurves.SetCount(1);
        toneCurves[0] = curve;
        return;
    }
    if (!ChannelQ(channel)) return;
    // Setting one channel makes room for three curves but fills only that one. After
    // SetToneCurve(1, c) on a new aggregate, StorableQ stays false until channels 0 and 2 also
    // have 511 entries, and VLAgg::Write leaves the record out until then.
    toneCurves.SetCount(kThreeCurves);
    toneCurves[channel] = curve;
}

void VLTxtAgg::GetMatrices(ProjMat& proj, ViewMat& view) {
    PhotoCameraMatrices(transform, width, height, focalLength, proj, view);
}

void VLTxtAgg::GetImageRect(int& x0, int& y0, int& w, int& h) {
    x0 = 0;
    y0 = 0;
    w = width;
    h = height;
}

void VLTxtAgg::ApplyXForm(const CTransform& x) {
    if (x.IdentityQ()) return;
    transform.WorldTransform(x);
    refPoint = ViewMat(x).Apply(refPoint);
}

bool VLTxtAgg::StorableQ() const {
    if (toneCurves.Count() != kOneCurve && toneCurves.Count() != kThreeCurves) return false;
    for (const TAry<float>& c : toneCurves)
        if (c.Count() != kCurveEntries) return false;
    return true;
}

void VLTxtAgg::Read(BitStream& s) {
    // Cleared before the checks so that a refused record does not leave the earlier version number
    // standing.
    version = 0;
    int32_t v = s.GetSig32();
    if (v < 1) ReadFails("Invalid version");
    if (v > GetCurrentVersion()) ReadFails("Version too new");
    version = v;
    float q[4];
    // The order is x, y, z, w, as Write puts them.
    for (float& c : q)
        c = s.GetFloat();
    transform.rot.SetQuaternion(q[0], q[1], q[2], q[3]);
    transform.trans.x = s.GetFloat();
    transform.trans.y = s.GetFloat();
    transform.trans.z = s.GetFloat();
    transform.scale = s.GetFloat();
    width = s.GetSig32();
    height = s.GetSig32();
    focalLength = s.GetFloat();
    auxValue = s.GetFloat();
    refPoint.x = s.GetFloat();
    refPoint.y = s.GetFloat();
    refPoint.z = s.GetFloat();
    int32_t n = s.GetSig32();
    if (n != kOneCurve && n != kThreeCurves) ReadFails("Bad number of tone curves");
    toneCurves.SetCount(n);
    // The aggregate may already hold curves, and the loop below appends, so old entries would push
    // a curve past 511. All curves are emptied before the first is read, so an error partway
    // leaves no old curve behind the new ones.
    for (TAry<float>& c : toneCurves)
        c.Empty();
    for (TAry<float>& c : toneCurves) {
        if (s.GetSig32() != kCurveEntries) ReadFails("Tone Curve data corrupt");
        for (int i = 0; i < kCurveEntries; i++)
            c.Add(s.GetFloat());
    }
}

void VLTxtAgg::Write(BitStream& s) const {
    s.PutSig32(version);
    s.PutFloat(transform.rot.x);
    s.PutFloat(transform.rot.y);
    s.PutFloat(transform.rot.z);
    s.PutFloat(transform.rot.w);
    s.PutFloat(transform.trans.x);
    s.PutFloat(transform.trans.y);
    s.PutFloat(transform.trans.z);
    s.PutFloat(transform.scale);
    s.PutSig32(width);
    s.PutSig32(height);
    s.PutFloat(focalLength);
    s.PutFloat(auxValue);
    s.PutFloat(refPoint.x);
    s.PutFloat(refPoint.y);
    s.PutFloat(refPoint.z);
    s.PutSig32(toneCurves.Count());
    for (const TAry<float>& c : toneCurves) {
        s.PutSig32(c.Count());
        for (float f : c)
            s.PutFloat(f);
    }
}

void* VLTxtAgg::CastTo(const GUID&) {
    return nullptr;
}

// ---- VLAgg ----

int VLAgg::GetAggID() {
    static const int id = DuTrans::RegisterAgg();
    return id;
}

VLAgg* VLAgg::GetOrCreate(DuTrans* obj) {
    return GetOrCreateAgg<VLAgg>(obj);
}

int VLAgg::NumVLAggs(DuTrans* obj) {
    TAry<TxtInfo*> t;
    GetRelevantTxtInfo(obj, t);
    return t.Count();
}

void VLAgg::GetRelevantTxtInfo(DuTrans* obj, TAry<TxtInfo*>& out) {
    out.Empty();
    for (int i = 0; i < obj->parts.Count(); i++)
        if (TxtInfo* t = obj->parts[i].GetTxt(TXT_TEXTURE)) out.Add(t);
}

// Only the object's aggregate is made here; the camera and curve data of a texture is copied by
// VLTxtAgg::Copy.
void VLAgg::Copy(DuTriangCopyInfo&, DuTrans* from, DuTrans* to) {
    if (NumVLAggs(from) > 0) GetOrCreate(to);
}

void VLAgg::ApplyXForm(DuTrans* obj, const CTransform& x) {
    TAry<TxtInfo*> textures;
    GetRelevantTxtInfo(obj, textures);
    for (int i = 0; i < textures.Count(); i++) {
        // Parts can share a texture, and a second pass would apply x twice. For textures T, U, T
        // the entry at index 2 is found at index 0 and skipped.
        if (textures.Find(textures[i]) != i) continue; // moved once
        if (VLTxtAgg* a = FindAgg<VLTxtAgg>(textures[i])) a->ApplyXForm(x);
    }
}

void VLAgg::Reflect(AggInfo& info) {
    info.text = cstring(kVLReflectName);
}

void VLAgg::Read(DuTrans*, BitStream& s, QBIHXMPlug* plug) {
    int32_t count = s.GetSig32();
    for (int32_t i = 0; i < count; i++) {
        // Without a plug there is no way to turn an id into a texture, so a count above zero ends
        // in the error. Records before a failing one have already been read into their textures.
        TxtInfo* t = plug ? plug->GetTexture(s.GetSig32()) : nullptr;
        if (!t) throw ErrorX(kVLCorrupted);
        VLTxtAgg::GetOrCreate(t)->Read(s);
    }
}

void VLAgg::Write(DuTrans* obj, BitStream& s, QBOHXMPlug* plug) {
    TAry<TxtInfo*> textures, storable;
    GetRelevantTxtInfo(obj, textures);
    // The storable textures are gathered first because the count goes ahead of the records. A
    // texture used by two parts is listed twice and written twice; on reading, the second record
    // overwrites the first with the same values.
    for (TxtInfo* t : textures) {
        VLTxtAgg* a = FindAgg<VLTxtAgg>(t);
        if (a && a->StorableQ()) storable.Add(t);
    }
    s.PutSig32(storable.Count());
    for (TxtInfo* t : storable) {
        s.PutSig32(plug ? plug->GetOptions()->GetTextureID(t) : -1);
        // The aggregate was found in the filter loop above, so this lookup needs no null check.
        FindAgg<VLTxtAgg>(t)->Write(s);
    }
}

// ---- The plug ----

namespace {

constexpr const char* kVLTag = kVLAggName;
using VLPlugFactory = PlugFactoryImpl<AggPlugs<VLAgg, kVLTag>>;

} // namespace

HXMPlugFactory* CreateVLPlugFactory() {
    return new VLPlugFactory;
}

void RegisterVLPlugFactory() {
    RegisterOrvFactory(CreateVLPlugFactory());
}

} // namespace zel
