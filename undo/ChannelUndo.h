#pragma once
// The built-in undo records of the object channels whose state is a plain value of an object or of
// a texture. Each is an ObjUndo built on the record templates (ObjKeyedUndo.h, TxtKeyedUndo.h):
// only its channel, value type and four value operations are its own.
//
//   record            form        channel                 value
//   TransformUndo     object      OBJ_TRANSFORM           the transform (written through SetTransform)
//   SelectUndo        object      OBJ_SELECT              the selected byte
//   NormalsUndo       object      OBJ_NORMALS             the normals state (NormalsValue)
//   SurfacePropsUndo  object      OBJ_SURFACE_PROPERTIES  bits 19 and 17 of the surface flags
//   MaterialIdUndo    object      OBJ_MATERIAL_ID         the per-face part (material) indices
//   TxtParamsUndo     texture     OBJ_TEXTURE_PARAMS      the texture's parameters (TxtInfoParams)
//   ImageNameUndo     texture     OBJ_IMAGE_NAME          the image name and the from-resources byte
//   TxtSelectUndo     texture     OBJ_TEXTURE_SELECT      the texture's selection byte
// The texture pointers of the parts have their own record (TxtInfoUndo.h).
//
// Creators make an empty record for `host` (may be null) with reference count 0; the undo registry
// registers them at start-up (UndoRegistry.h). The records hold no reference to their objects;
// texture-keyed records hold one to each texture they saved.

#include <cstdint>

#include "platform/core/CString.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/TxtInfo.h"
#include "undo/ObjKeyedUndo.h"
#include "undo/TxtKeyedUndo.h"

namespace zel {

// Which textures an object uses, for the texture-keyed records: per part its texture, light map
// and bump map, listed once each by GetUniqueTextureList.
struct PartTextures {
    static void List(aryptr<DuTrans*> objs, TAry<TxtInfo*>& out);
    static bool UsesAny(DuTrans* obj, aryptr<TxtInfo* const> txts);
};

// ---- object-keyed

class TransformUndo final : public ObjKeyedUndo<CTransform> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;
    ObjMask GetChannels() override { return OBJ_TRANSFORM; }
    void Get(DuTrans* obj, CTransform* v) override;
    void Set(DuTrans* obj, const CTransform* v) override;
    void Swap(DuTrans* obj, CTransform* v, bool undoing) override;
    bool Differs(DuTrans* obj, const CTransform* v) override;
};

class SelectUndo final : public ObjKeyedUndo<uint8_t> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;
    ObjMask GetChannels() override { return OBJ_SELECT; }
    void Get(DuTrans* obj, uint8_t* v) override;
    void Set(DuTrans* obj, const uint8_t* v) override;
    void Swap(DuTrans* obj, uint8_t* v, bool undoing) override;
    bool Differs(DuTrans* obj, const uint8_t* v) override;
};

// The saved normals state of an object (its ObjNorms). An object with a progressive history keeps
// only the two settings and the smoothing ids here: its normals are recomputed from the history.
// The value owns its arrays.
struct NormalsValue {
    float angle = 0.0f;              // ObjNorms::angle
    float second = 0.0f;             // ObjNorms::second
    TAry<uint32_t> smoothingIds;     // ObjNorms::smoothIds
    TAry<FVector> faceNormals;       // ObjNorms::faceNormals, saved when present
    bool faceNormalsPresent = false; // ObjNorms::faceNormalsValid
    TAry<FVector> normals;           // ObjNorms::normals, saved when valid
    bool normalsValid = false;       // ObjNorms::normalsValid
    TAry<IVector> normalIndices;     // ObjNorms::normIdx, saved when the normals are valid
};

class NormalsUndo final : public ObjKeyedUndo<NormalsValue> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;
    ObjMask GetChannels() override { return OBJ_NORMALS; }
    void Get(DuTrans* obj, NormalsValue* v) override;
    void Set(DuTrans* obj, const NormalsValue* v) override;
    void Swap(DuTrans* obj, NormalsValue* v, bool undoing) override;
    bool Differs(DuTrans* obj, const NormalsValue* v) override;
    // Besides the two arrays of the record, the arrays inside every saved value.
    void AddMemUsage(double& used, double& allocated, double& blocks) override;
};

// Bits 19 and 17 of the object's surface flags, each as 0 or 1; the third byte is never used.
struct SurfacePropsValue {
    uint8_t bit19 = 0;
    uint8_t bit17 = 0;
    uint8_t unused = 0;
};

class SurfacePropsUndo final : public ObjKeyedUndo<SurfacePropsValue> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;
    ObjMask GetChannels() override { return OBJ_SURFACE_PROPERTIES; }
    void Get(DuTrans* obj, SurfacePropsValue* v) override;
    void Set(DuTrans* obj, const SurfacePropsValue* v) override;
    void Swap(DuTrans* obj, SurfacePropsValue* v, bool undoing) override;
    bool Differs(DuTrans* obj, const SurfacePropsValue* v) override;
};

class MaterialIdUndo final : public ObjKeyedUndo<TAry<uint32_t>> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;
    ObjMask GetChannels() override { return OBJ_MATERIAL_ID; }
    void Get(DuTrans* obj, TAry<uint32_t>* v) override;
    void Set(DuTrans* obj, const TAry<uint32_t>* v) override;
    void Swap(DuTrans* obj, TAry<uint32_t>* v, bool undoing) override;
    bool Differs(DuTrans* obj, const TAry<uint32_t>* v) override;
};

// ---- texture-keyed

// The texture's parameters, all seven words and the format name; a second Undo in a row exchanges
// again and so puts the changed parameters back.
class TxtParamsUndo final : public TxtKeyedUndo<TxtInfoParams, TxtInfo, PartTextures> {
public:
    using TxtKeyedUndo::TxtKeyedUndo;
    ObjMask GetChannels() override { return OBJ_TEXTURE_PARAMS; }
    void Set(TxtInfo* txt, const TxtInfoParams* v) override;
    void Get(TxtInfo* txt, TxtInfoParams* v) override;
    void Swap(TxtInfo* txt, TxtInfoParams* v, bool undoing) override;
    bool Differs(TxtInfo* txt, const TxtInfoParams* v) override;
};

// The image name of a texture and the byte kept beside it (TxtInfo::fromResources). Names are
// compared byte by byte, so a change of letter case is a change.
struct ImageNameValue {
    cstring name;
    uint8_t extra = 0;
};

class ImageNameUndo final : public TxtKeyedUndo<ImageNameValue, TxtInfo, PartTextures> {
public:
    using TxtKeyedUndo::TxtKeyedUndo;
    ObjMask GetChannels() override { return OBJ_IMAGE_NAME; }
    void Set(TxtInfo* txt, const ImageNameValue* v) override;
    void Get(TxtInfo* txt, ImageNameValue* v) override;
    void Swap(TxtInfo* txt, ImageNameValue* v, bool undoing) override;
    bool Differs(TxtInfo* txt, const ImageNameValue* v) override;
};

// Captures and prunes like the other texture records, but its exchange changes nothing (undo and
// redo only announce the channel) and it asks to be kept nowhere: Simplify answers null, so AddIt
// files no step for it. Restore writes the saved bytes back.
class TxtSelectUndo final : public TxtKeyedUndo<uint8_t, TxtInfo, PartTextures> {
public:
    using TxtKeyedUndo::TxtKeyedUndo;
    ObjMask GetChannels() override { return OBJ_TEXTURE_SELECT; }
    temp_refptr<ObjUndo> Simplify() override { return temp_refptr<ObjUndo>(); }
    void Set(TxtInfo* txt, const uint8_t* v) override;
    void Get(TxtInfo* txt, uint8_t* v) override;
    void Swap(TxtInfo* txt, uint8_t* v, bool undoing) override;
    bool Differs(TxtInfo* txt, const uint8_t* v) override;
};

// ---- creators (count 0)

ObjUndo* CreateTransformUndo(SceneHost* host);
ObjUndo* CreateSelectUndo(SceneHost* host);
ObjUndo* CreateNormalsUndo(SceneHost* host);
ObjUndo* CreateSurfacePropsUndo(SceneHost* host);
ObjUndo* CreateMaterialIdUndo(SceneHost* host);
ObjUndo* CreateTxtParamsUndo(SceneHost* host);
ObjUndo* CreateImageNameUndo(SceneHost* host);
ObjUndo* CreateTxtSelectUndo(SceneHost* host);

} // namespace zel
