/*
 * Supplies the value operations of the undo records for single channels of an object or a texture.
 * Get copies the live value into the record, Set copies it back, and Differs tells whether the two
 * have drifted apart. The records keep no state of their own here: each call works on one object
 * or texture and one stored value. Normals are the special case, since an object with a history
 * saves and compares only its settings. The texture helpers at the top find which textures a set
 * of objects uses, and the creators at the end make the records.
 */
#include "undo/ChannelUndo.h"

#include <cstring>
#include <utility>

#include "platform/core/mesh/DuTrans.h"
#include "texture/TxtLists.h"

namespace zel {

// ---- which textures an object uses

void PartTextures::List(aryptr<DuTrans*> objs, TAry<TxtInfo*>& out) {
    // Collected in a local list and then appended, so entries already in out stay; a texture found
    // there beforehand is added a second time.
    PtrTAry<TxtInfo> listed;
    GetUniqueTextureList(objs, listed, TxtListFlags(TXTLIST_TEXTURE | TXTLIST_LIGHTMAP | TXTLIST_BUMPMAP),
                         nullptr);
    for (TxtInfo* t : listed)
        out.Add(t);
}

bool PartTextures::UsesAny(DuTrans* obj, aryptr<TxtInfo* const> txts) {
    for (int p = 0; p < obj->parts.Count(); ++p)
        for (TextureType type : {TXT_TEXTURE, TXT_LIGHTMAP, TXT_BUMPMAP}) {
            // A part may have no texture of a given type, so null is skipped rather than looked
            // up. The first match ends the search.
            TxtInfo* t = obj->parts[p].GetTxt(type);
            if (t && txts.Find(t) >= 0) return true;
        }
    return false;
}

// ---- TransformUndo: reads the transform directly, writes it only through the setter

void TransformUndo::Get(DuTrans* obj, CTransform* v) {
    *v = obj->GetTransform();
}

void TransformUndo::Set(DuTrans* obj, const CTransform* v) {
    obj->SetTransform(*v);
}

void TransformUndo::Swap(DuTrans* obj, CTransform* v, bool) {
    // Kept by value, because the setter overwrites the object's transform before the old one
    // reaches the record.
    CTransform kept = obj->GetTransform();
    obj->SetTransform(*v);
    *v = kept;
}

bool TransformUndo::Differs(DuTrans* obj, const CTransform* v) {
    return obj->GetTransform() != *v;
}

// ---- SelectUndo

void SelectUndo::Get(DuTrans* obj, uint8_t* v) {
    *v = obj->selected;
}
void SelectUndo::Set(DuTrans* obj, const uint8_t* v) {
    obj->selected = *v;
}
void SelectUndo::Swap(DuTrans* obj, uint8_t* v, bool) {
    std::swap(obj->selected, *v);
}
// Compares the raw bytes, so two different non-zero values count as a change.
bool SelectUndo::Differs(DuTrans* obj, const uint8_t* v) {
    return obj->selected != *v;
}

// ---- NormalsUndo

namespace {

// Equal arrays: the same buffer, or the same count and the same items (a common count of 0 is
// equal too).
template <class T, class Eq>
bool SameArrays(const TAry<T>& a, const TAry<T>& b, Eq eq) {
    if (a.Count() != b.Count()) return false;
    // Equal counts are already established, so a shared buffer settles the answer without walking
    // the items.
    if (a.Count() == 0 || a.Items() == b.Items()) return true;
    for (int i = 0; i < a.Count(); ++i)
        if (!eq(a[i], b[i])) return false;
    return true;
}

bool SameU32(uint32_t a, uint32_t b) {
    return a == b;
}
// Exact comparison without tolerance: a recomputed normal that is off in the last bit counts as
// different.
bool SameVec(const FVector& a, const FVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameIdx(const IVector& a, const IVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// The arrays are copied only when their flag is set; otherwise the flag alone is recorded and Set
// does not read the arrays.
void NormalsUndo::Get(DuTrans* obj, NormalsValue* v) {
    const ObjNorms& n = obj->norms;
    v->angle = n.angle;
    v->second = n.second;
    v->smoothingIds = n.smoothIds;
    // Behind a history the normals follow the resolution; only the settings are the user's.
    if (obj->HasHistoryQ()) return;
    v->faceNormalsPresent = n.faceNormalsValid;
    if (v->faceNormalsPresent) v->faceNormals = n.faceNormals;
    v->normalsValid = n.normalsValid;
    if (v->normalsValid) {
        v->normals = n.normals;
        v->normalIndices = n.normIdx;
    }
}

void NormalsUndo::Set(DuTrans* obj, const NormalsValue* v) {
    ObjNorms& n = obj->norms;
    n.angle = v->angle;
    n.second = v->second;
    n.smoothIds = v->smoothingIds;
    if (obj->HasHistoryQ()) return;
    n.faceNormalsValid = v->faceNormalsPresent;
    if (v->faceNormalsPresent) n.faceNormals = v->faceNormals;
    // When the saved flag is false, the object's old normal arrays stay in place and are only
    // marked invalid.
    n.normalsValid = v->normalsValid;
    if (v->normalsValid) {
        n.normals = v->normals;
        n.normIdx = v->normalIndices;
    }
}

// Exchanges buffers instead of copying items. Without a history, each flag travels together with
// its arrays, whether valid or not, so a second Swap restores both sides exactly.
void NormalsUndo::Swap(DuTrans* obj, NormalsValue* v, bool) {
    ObjNorms& n = obj->norms;
    std::swap(n.angle, v->angle);
    std::swap(n.second, v->second);
    n.smoothIds.Swap(v->smoothingIds);
    if (obj->HasHistoryQ()) {
        // The angle and smoothing ids have just changed under the present normals, so these are
        // marked invalid. The record's own arrays and flags are left alone.
        n.normalsValid = false;
        return;
    }
    n.faceNormals.Swap(v->faceNormals);
    std::swap(n.faceNormalsValid, v->faceNormalsPresent);
    n.normals.Swap(v->normals);
    n.normIdx.Swap(v->normalIndices);
    std::swap(n.normalsValid, v->normalsValid);
}

// Goes from the cheap settings to the long arrays. An array is compared only once both flags are
// known to be equal and set, so leftovers behind a cleared flag never count as a change.
bool NormalsUndo::Differs(DuTrans* obj, const NormalsValue* v) {
    const ObjNorms& n = obj->norms;
    if (n.angle != v->angle || n.second != v->second || !SameArrays(n.smoothIds, v->smoothingIds, SameU32))
        return true;
    if (obj->HasHistoryQ()) return false;
    if (n.faceNormalsValid != v->faceNormalsPresent) return true;
    if (v->faceNormalsPresent && !SameArrays(n.faceNormals, v->faceNormals, SameVec)) return true;
    if (n.normalsValid != v->normalsValid) return true;
    if (!v->normalsValid) return false;
    return !SameArrays(n.normals, v->normals, SameVec) || !SameArrays(n.normIdx, v->normalIndices, SameIdx);
}

void NormalsUndo::AddMemUsage(double& used, double& allocated, double& blocks) {
    // The base adds its share first; the loop then adds the four arrays hanging off each stored
    // value.
    ObjKeyedUndo::AddMemUsage(used, allocated, blocks);
    for (const NormalsValue& v : values) {
        AddArrayUsage(v.smoothingIds, used, allocated, blocks);
        AddArrayUsage(v.faceNormals, used, allocated, blocks);
        AddArrayUsage(v.normals, used, allocated, blocks);
        AddArrayUsage(v.normalIndices, used, allocated, blocks);
    }
}

// ---- SurfacePropsUndo: two bits of the surface flags; every other bit stays

namespace {

// The two surface flags the record keeps (value fields bit19 and bit17).
constexpr uint32_t kNeverCulledBit = 1u << 19; // the object is never back-face culled
constexpr uint32_t kSecondKeptBit = 1u << 17;  // the other kept surface property (the core's meaning)

// Changes one bit and keeps the rest: clearing 1 << 17 in 0xA0000 leaves 0x80000.
void PutBit(uint32_t& word, uint32_t bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace

void SurfacePropsUndo::Get(DuTrans* obj, SurfacePropsValue* v) {
    v->bit19 = (obj->surfFlags & kNeverCulledBit) ? 1 : 0;
    v->bit17 = (obj->surfFlags & kSecondKeptBit) ? 1 : 0;
}

void SurfacePropsUndo::Set(DuTrans* obj, const SurfacePropsValue* v) {
    PutBit(obj->surfFlags, kNeverCulledBit, v->bit19 != 0);
    PutBit(obj->surfFlags, kSecondKeptBit, v->bit17 != 0);
}

// Goes through Get and Set, as swapping whole words would also carry unrelated flags. With
// surfFlags 0x80001 and a record of bit19 = 0, bit17 = 1, the object ends at 0x20001 and the
// record at 1 and 0.
void SurfacePropsUndo::Swap(DuTrans* obj, SurfacePropsValue* v, bool) {
    SurfacePropsValue read;
    Get(obj, &read);
    Set(obj, v);
    v->bit19 = read.bit19;
    v->bit17 = read.bit17;
}

bool SurfacePropsUndo::Differs(DuTrans* obj, const SurfacePropsValue* v) {
    bool on19 = (obj->surfFlags & kNeverCulledBit) != 0;
    bool on17 = (obj->surfFlags & kSecondKeptBit) != 0;
    return on19 != (v->bit19 != 0) || on17 != (v->bit17 != 0);
}

// ---- MaterialIdUndo: the per-face part indices

void MaterialIdUndo::Get(DuTrans* obj, TAry<uint32_t>* v) {
    // Adds behind whatever v already holds, so v must come in empty. With 3 ids left in it, an
    // object of 10 faces would be saved as 13 and Differs would report a change at once.
    v->Append(obj->parts.faceParts.View());
}

void MaterialIdUndo::Set(DuTrans* obj, const TAry<uint32_t>* v) {
    // Assignment forgets a borrowed buffer of the object and copies into a new one.
    obj->parts.faceParts = *v;
}

void MaterialIdUndo::Swap(DuTrans* obj, TAry<uint32_t>* v, bool) {
    obj->parts.faceParts.Swap(*v);
}

bool MaterialIdUndo::Differs(DuTrans* obj, const TAry<uint32_t>* v) {
    const TAry<uint32_t>& ids = obj->parts.faceParts;
    if (ids.Count() != v->Count()) return true;
    // Equal counts keep memcmp inside both buffers, and empty lists are settled before it because
    // it needs valid pointers even for length 0.
    return ids.Count() > 0 &&
           std::memcmp(ids.Items(), v->Items(), sizeof(uint32_t) * size_t(ids.Count())) != 0;
}

// ---- TxtParamsUndo

void TxtParamsUndo::Set(TxtInfo* txt, const TxtInfoParams* v) {
    txt->params = *v;
}
void TxtParamsUndo::Get(TxtInfo* txt, TxtInfoParams* v) {
    *v = txt->params;
}
void TxtParamsUndo::Swap(TxtInfo* txt, TxtInfoParams* v, bool) {
    txt->params.Swap(*v);
}
bool TxtParamsUndo::Differs(TxtInfo* txt, const TxtInfoParams* v) {
    return txt->params != *v;
}

// ---- ImageNameUndo

void ImageNameUndo::Set(TxtInfo* txt, const ImageNameValue* v) {
    txt->name = v->name;
    txt->fromResources = v->extra;
}

void ImageNameUndo::Get(TxtInfo* txt, ImageNameValue* v) {
    v->name = txt->name;
    v->extra = txt->fromResources;
}

// The name and its fromResources flag move as a pair, so a name never ends up with the flag of
// another.
void ImageNameUndo::Swap(TxtInfo* txt, ImageNameValue* v, bool) {
    txt->name.swap(v->name);
    std::swap(txt->fromResources, v->extra);
}

bool ImageNameUndo::Differs(TxtInfo* txt, const ImageNameValue* v) {
    // Byte by byte: names that differ only in letter case differ.
    return txt->name.Length() != v->name.Length() ||
           std::memcmp(txt->name.data(), v->name.data(), txt->name.size()) != 0 ||
           txt->fromResources != v->extra;
}

// ---- TxtSelectUndo

void TxtSelectUndo::Set(TxtInfo* txt, const uint8_t* v) {
    txt->selected = *v;
}
void TxtSelectUndo::Get(TxtInfo* txt, uint8_t* v) {
    *v = txt->selected;
}
void TxtSelectUndo::Swap(TxtInfo*, uint8_t*, bool) {}
bool TxtSelectUndo::Differs(TxtInfo* txt, const uint8_t* v) {
    return txt->selected != *v;
}

// ---- creators

ObjUndo* CreateTransformUndo(SceneHost* host) {
    return new TransformUndo(host);
}
ObjUndo* CreateSelectUndo(SceneHost* host) {
    return new SelectUndo(host);
}
ObjUndo* CreateNormalsUndo(SceneHost* host) {
    return new NormalsUndo(host);
}
ObjUndo* CreateSurfacePropsUndo(SceneHost* host) {
    return new SurfacePropsUndo(host);
}
ObjUndo* CreateMaterialIdUndo(SceneHost* host) {
    return new MaterialIdUndo(host);
}
ObjUndo* CreateTxtParamsUndo(SceneHost* host) {
    return new TxtParamsUndo(host);
}
ObjUndo* CreateImageNameUndo(SceneHost* host) {
    return new ImageNameUndo(host);
}
ObjUndo* CreateTxtSelectUndo(SceneHost* host) {
    return new TxtSelectUndo(host);
}

} // namespace zel
