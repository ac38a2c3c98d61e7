/*
 * Connects plugs to a file plug and drives them over the object's vertices and faces. Attaching
 * hands a plug its file plug and object and then lists it under a tag; the vertex and face passes
 * later walk the places stored by SetPlaces, which must therefore be set first. Data carries no
 * place numbers here, so reader and writer must agree on the order.
 */
#include "platform/file/HXMPlugs.h"

#include "platform/core/BitStream.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/file/HistFilePlug.h"
#include "platform/file/TransformStream.h"

namespace zel {

// ---- plugs --------------------------------------------------------------------------------------

int HXMIPlug::Release() {
    // The count is kept in a local because the members may be gone after Destroy.
    int n = --refs_;
    if (n == 0) Destroy();
    return n;
}

void HXMIPlug::ReadHeader(BitStream&, const HXMHeaderInfo&) {}

void HXMIPlug::Attach(QBIHXMPlug* filePlug, DuTrans* obj) {
    filePlug_ = filePlug;
    obj_ = obj;
}

void HXMIPlug::ReadHistVerts(BitStream& s) {
    // A plug that was never attached has no places, so it reads nothing.
    int n = filePlug_ ? filePlug_->NumVertPlaces() : 0;
    for (int k = 0; k < n; k++)
        ReadVertex(s, k);
}

void HXMIPlug::ReadHistFaces(BitStream& s) {
    if (!filePlug_) return;
    for (DuFace* f : filePlug_->GetFacePlaces())
        ReadFace(s, f);
}

int HXMOPlug::Release() {
    int n = --refs_;
    if (n == 0) Destroy();
    return n;
}

void HXMOPlug::Attach(QBOHXMPlug* filePlug, DuTrans* obj) {
    filePlug_ = filePlug;
    obj_ = obj;
}

void HXMOPlug::WriteHistVerts(BitStream& s) {
    if (!filePlug_) return;
    int n = filePlug_->NumVertPlaces();
    for (int k = 0; k < n; k++)
        WriteVertex(s, *filePlug_, k);
}

void HXMOPlug::WriteHistFaces(BitStream& s) {
    if (!filePlug_) return;
    for (DuFace* f : filePlug_->GetFacePlaces())
        WriteFace(s, f);
}

void HXMISkippableHeaderPlug::ReadHeader(BitStream& s, const HXMHeaderInfo&) {
    // Passes the same two nulls as WriteHeader does, so an implementation of ReadData must work
    // without a file plug or object here.
    ReadData(s, nullptr, nullptr);
}

void HXMOSkippableHeaderPlug::WriteHeader(BitStream& s) {
    // The preparing pass registers textures and puts nothing into the stream; the data is written
    // when WriteHeader is called outside that pass.
    if (PreparingQ()) {
        if (filePlug_) RegisterTextures(*filePlug_->GetOptions());
        return;
    }
    WriteData(s, nullptr, nullptr);
}

void SimpleAttachRead(HXMIPlug* plug, QBIHXMPlug* filePlug, DuTrans* obj, const char* tag) {
    if (!plug || !filePlug) return;
    refptr<HXMIPlug> hold(plug); // a plug refused by the list is freed here
    // The first plug under a tag stays. The check comes before Attach, so a refused plug never
    // gets its pointers set.
    if (filePlug->Plugs().Find(tag ? tag : "")) return;
    plug->Attach(filePlug, obj);
    filePlug->Plugs().Add(plug, tag);
}

void SimpleAttachWrite(HXMOPlug* plug, QBOHXMPlug* filePlug, DuTrans* obj, const char* tag) {
    if (!plug || !filePlug) return;
    refptr<HXMOPlug> hold(plug);
    if (filePlug->Plugs().Find(tag ? tag : "")) return;
    plug->Attach(filePlug, obj);
    filePlug->Plugs().Add(plug, tag);
}

// ---- file plugs and options ---------------------------------------------------------------------

int QBOHistOptions::GetTextureID(TxtInfo* t) const {
    return t ? textures_.Find(t) : -1;
}

// Registering the same texture again returns its existing index. A new one goes to the end, so
// with three textures held the next gets 3 and earlier indices stay valid.
int QBOHistOptions::RegisterTexture(TxtInfo* t) {
    if (!t) return -1;
    int id = textures_.Find(t);
    if (id >= 0) return id;
    textures_.Add(t);
    return textures_.Count() - 1;
}

TxtInfo* QBIHXMPlug::GetTexture(int id) const {
    return id >= 0 && id < textures_.Count() ? textures_[id] : nullptr;
}

void QBIHXMPlug::SetPlaces(int numVerts, aryptr<DuFace* const> faces) {
    numVerts_ = numVerts;
    faces_ = TAry<DuFace*>(faces);
}

void QBOHXMPlug::SetPlaces(TAry<int>&& vertIds, TAry<DuFace*>&& faces) {
    vertIds_ = std::move(vertIds);
    faces_ = std::move(faces);
}

// ---- transforms ---------------------------------------------------------------------------------

BitStream& operator<<(BitStream& s, const CTransform& t) {
    // Eight floats in a fixed order: scale, rotation x, y, z, w, then translation. The reading
    // operator must list the same order.
    for (float v : {t.scale, t.rot.x, t.rot.y, t.rot.z, t.rot.w, t.trans.x, t.trans.y, t.trans.z})
        s.PutFloat(v);
    return s;
}

BitStream& operator>>(BitStream& s, CTransform& t) {
    // Fills a local first, so t keeps its old value if a read throws partway.
    CTransform r;
    float* fields[] = {&r.scale, &r.rot.x, &r.rot.y, &r.rot.z, &r.rot.w, &r.trans.x, &r.trans.y, &r.trans.z};
    for (float* f : fields)
        *f = s.GetFloat();
    t = r;
    return s;
}

} // namespace zel
