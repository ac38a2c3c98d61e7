/*
 * Keeps a calibrated camera on a texture and stores the cameras of an object's part textures in a
 * history file. The camera's fields feed PhotoCameraMatrices, and the parameterless Init
 * multiplies the result into matrixCache, which Project reads. The container holds no camera
 * itself: its Write finds the part textures that carry one and writes an id and a record for each,
 * and its Read looks each id up through the plug and fills the aggregate on that texture. Read and
 * the four-argument Init leave matrixCache as it was, so the parameterless Init has to follow them
 * before Project.
 */
#include "interchange/HalvornAgg.h"

#include "interchange/AggPlugs.h"
#include "interchange/AggSlots.h"
#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/file/HistFilePlug.h"
#include "undo/PlugFactoryImpl.h"

#include <cmath>

namespace zel {

namespace {

constexpr int32_t kRecordVersion = 0;
constexpr int32_t kPlugVersion = 0;
constexpr float kPi = 3.1415927f;
constexpr float kHalf = 0.5f;
constexpr float kZoom = 1.0f;
constexpr float kDefaultAspect = 1.0f;
// Added to w before dividing, whatever its sign: the smallest normal float.
constexpr float kTinyW = 1.1754944e-38f;

CHalvornAgg* TextureCamera(TxtInfo* t) {
    return FindAgg<CHalvornAgg>(t);
}

TxtInfo* PartTexture(const DuTrans* obj, int i) {
    return obj->parts[i].GetTxt(TXT_TEXTURE);
}

} // namespace

// ---- CHalvornAgg ----

int CHalvornAgg::GetAggID() {
    // The static local makes RegisterAgg run once, on the first call; later calls return the same
    // id.
    static const int id = TxtInfo::RegisterAgg();
    return id;
}

CHalvornAgg* CHalvornAgg::GetOrCreate(TxtInfo* t) {
    return GetOrCreateAgg<CHalvornAgg>(t);
}

void CHalvornAgg::Copy(TxtInfo&, TxtInfo& to, TxtInfoCloneFlags) {
    CHalvornAgg* c = GetOrCreate(&to);
    if (c == this) return;
    c->transform = transform;
    // The cache travels with the fields, so a copy of a camera that is ready to project needs no
    // Init of its own.
    for (int i = 0; i < 16; i++)
        c->matrixCache[i] = matrixCache[i];
    c->width = width;
    c->height = height;
    c->focalLength = focalLength;
}

void CHalvornAgg::Init(CTransform& pose, int w, int h, float focal) {
    transform = pose;
    width = w;
    height = h;
    focalLength = focal;
}

void CHalvornAgg::Init() {
    ProjMat proj;
    ViewMat view;
    GetMatrices(proj, view);
    proj.Product(view, matrixCache);
}

void CHalvornAgg::GetImageRect(int& x0, int& y0, int& w, int& h) {
    x0 = 0;
    y0 = 0;
    w = width;
    h = height;
}

void PhotoCameraMatrices(const CTransform& pose, int width, int height, float focal, ProjMat& proj,
                         ViewMat& view) {
    view.Set(pose.Inverse());
    // Half the image height over the focal length is the tangent of half the angle: height 2000
    // and focal 1000 give atan2(1000, 1000) = 45 degrees, so 90 in all.
    float fov = 2.0f * std::atan2(float(height) * kHalf, focal) * 180.0f / kPi;
    float aspect = height >= 1 ? float(width) / float(height) : kDefaultAspect;
    proj = ProjMat::Perspective(fov, aspect, kCameraNear, kCameraFar, kZoom);
}

void CHalvornAgg::GetMatrices(ProjMat& proj, ViewMat& view) {
    PhotoCameraMatrices(transform, width, height, focalLength, proj, view);
}

FPoint CHalvornAgg::Project(const FVector& p) {
    float x = 0, y = 0, w = 0;
    ProjMat::TransformXY(matrixCache, p, x, y, w);
    // The offset keeps the division finite at w = 0; for ordinary w it is too small to change the
    // sum.
    float k = 1.0f / (w + kTinyW);
    // Maps -1..1 to 0..1: x = 1 with w = 2 gives 0.5, then (0.5 + 1) / 2 = 0.75.
    return FPoint((x * k + 1.0f) * kHalf, (y * k + 1.0f) * kHalf);
}

void CHalvornAgg::Write(BitStream& s) const {
    s.PutSig32(kRecordVersion);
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
}

void CHalvornAgg::Read(BitStream& s) {
    s.GetSig32(); // version: skipped
    // The values go into locals first, so a stream that ends early throws before any field of the
    // aggregate changes. The order must match Write.
    float q[4];
    for (float& c : q)
        c = s.GetFloat();
    FVector t;
    t.x = s.GetFloat();
    t.y = s.GetFloat();
    t.z = s.GetFloat();
    float scale = s.GetFloat();
    int32_t w = s.GetSig32();
    int32_t h = s.GetSig32();
    float focal = s.GetFloat();
    transform.rot.SetQuaternion(q[0], q[1], q[2], q[3]);
    transform.trans = t;
    transform.scale = scale;
    width = w;
    height = h;
    focalLength = focal;
}

void* CHalvornAgg::CastTo(const GUID&) {
    return nullptr;
}

// ---- CHalvornAggContainer ----

int CHalvornAggContainer::GetAggID() {
    static const int id = DuTrans::RegisterAgg();
    return id;
}

CHalvornAggContainer* CHalvornAggContainer::GetOrCreate(DuTrans* obj) {
    return GetOrCreateAgg<CHalvornAggContainer>(obj);
}

void CHalvornAggContainer::GetTxtInfos(DuTrans* obj, PtrTAry<TxtInfo>& out) {
    out.Empty();
    for (int i = 0; i < obj->parts.Count(); i++)
        if (TextureCamera(PartTexture(obj, i))) out.Add(PartTexture(obj, i));
}

void CHalvornAggContainer::GetTxtInfos(DuTrans* obj, TAry<int>& parts) {
    parts.Empty();
    for (int i = 0; i < obj->parts.Count(); i++)
        if (TextureCamera(PartTexture(obj, i))) parts.Add(i);
}

void CHalvornAggContainer::Copy(DuTriangCopyInfo&, DuTrans*, DuTrans* to) {
    // The container has no fields to copy; the cameras sit on the textures and go over through
    // CHalvornAgg::Copy.
    GetOrCreate(to);
}

void CHalvornAggContainer::Reflect(AggInfo& info) {
    info.text = cstring(kHalvornReflectName);
}

void CHalvornAggContainer::Read(DuTrans*, BitStream& s, QBIHXMPlug* plug) {
    s.GetSig32(); // version: skipped
    int32_t count = s.GetSig32();
    for (int32_t i = 0; i < count; i++) {
        int32_t id = s.GetSig32();
        // Without a plug no id can be resolved, so the first record then raises the error too.
        TxtInfo* t = plug ? plug->GetTexture(id) : nullptr;
        if (!t) throw ErrorX(kHalvornCorrupted);
        CHalvornAgg::GetOrCreate(t)->Read(s);
    }
}

void CHalvornAggContainer::Write(DuTrans* obj, BitStream& s, QBOHXMPlug* plug) {
    PtrTAry<TxtInfo> textures;
    // One list supplies both the count and the records, so the two agree. A texture used by two
    // parts is written twice, with the same values.
    GetTxtInfos(obj, textures);
    s.PutSig32(kPlugVersion);
    s.PutSig32(textures.Count());
    for (TxtInfo* t : textures) {
        s.PutSig32(plug ? plug->GetOptions()->GetTextureID(t) : -1);
        TextureCamera(t)->Write(s);
    }
}

// ---- The plug ----

namespace {

constexpr const char* kHalvornTag = kHalvornAggName;
using HalvornPlugFactory = PlugFactoryImpl<AggPlugs<CHalvornAggContainer, kHalvornTag>>;

} // namespace

HXMPlugFactory* CreateHalvornPlugFactory() {
    return new HalvornPlugFactory;
}

void RegisterHalvornPlugFactory() {
    RegisterOrvFactory(CreateHalvornPlugFactory());
}

} // namespace zel
