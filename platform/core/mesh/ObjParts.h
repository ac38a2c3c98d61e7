#pragma once
// `ObjPart` (a material part of an object: name, texture slots, material values) and `ObjParts`
// (the object's parts and the part index of every face).
//
// Texture slots hold counted references: an ObjPart takes a reference for every texture it holds
// and releases it when the slot changes or the part dies; copies take their own references.

#include "platform/core/CString.h"
#include "platform/core/QFlags.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/IProjMapping.h"
#include "platform/core/mesh/TxtInfo.h"

#include <cstdint>

namespace zel {

struct DuFace;
class DuTrans;

// The properties of a part, as a 16-bit mask.
enum _PartMask : unsigned short {
    PART_TEXTURE = 0x0001,  // texture slot 1
    PART_LIGHTMAP = 0x0002, // texture slot 2
    PART_MAPPING = 0x0004,  // the texture mapping
    PART_SCENE_ID = 0x0008, // the part's scene-format id
    PART_NAME = 0x0010,
    PART_AMBIENT = 0x0020,
    PART_DIFFUSE = 0x0040,
    PART_SPECULAR = 0x0080,
    PART_SHININESS = 0x0100,
    PART_TRANSPARENCY = 0x0200,
    PART_BUMPMAP = 0x0400, // texture slot 3
    PART_LIST = 0x0800,    // the part list itself (parts added or removed)
    PART_MATERIALS = 0x03E0,
    PART_ALL_PROPS = 0x07FF,
};
using PartMask = QFlags<_PartMask, unsigned short>;

// The part's mapping slot type by its former name.
using TxtMapping = IProjMapping;

class ObjPart {
public:
    ObjPart() = default;
    ObjPart(const ObjPart& o) = default; // takes its own references
    ObjPart& operator=(const ObjPart& o);
    ~ObjPart();

    // The texture of a slot, or null (also for TXT_NONE and unknown types). Borrowed: no reference.
    TxtInfo* GetTxt(TextureType type) const;
    // Puts a texture into a slot (null empties it); the part takes a reference.
    void SetTxt(TextureType type, TxtInfo* t);
    void SetTexture(TxtInfo* t) { SetTxt(TXT_TEXTURE, t); }
    // The texture mapping, or null (borrowed); SetMapping takes a reference and releases the one
    // it held.
    IProjMapping* GetMapping() const { return mapping_.get(); }
    void SetMapping(IProjMapping* m);

    cstring name;
    uint64_t sceneId = 0; // the part's id in the scene format
    FVector ambient{0.2f, 0.2f, 0.2f};
    FVector diffuse{0.8f, 0.8f, 0.8f};
    FVector specular{0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    float transparency = 0.0f;

private:
    refptr<TxtInfo> slots_[3]; // texture, light map, bump map
    refptr<IProjMapping> mapping_;
};

// Copies the properties of `mask` from `from` to `to` (texture slots and mapping by reference).
void CopyPropsToFrom(ObjPart& to, const ObjPart& from, const PartMask& mask);
// Whether `a` already has `b`'s value for every property of the mask.
bool Compatible(const ObjPart& a, const ObjPart& b, const PartMask& mask);
// The properties (bits 0..10) in which the two parts agree.
PartMask GetCompatibleMask(const ObjPart& a, const ObjPart& b);

class ObjParts {
public:
    // Appends a default part and answers it (the array may move: earlier references go stale).
    ObjPart& AddPart() { return list.Emplace(); }
    int Count() const { return list.Count(); }
    ObjPart& operator[](int i) { return list[i]; }
    const ObjPart& operator[](int i) const { return list[i]; }
    // Drops parts no face uses, renumbering the face part indices; part 0 stays when it is the only one.
    void ShrinkParts();
    // The part index of a face: 0 when the object keeps no index per face or the face has none.
    int GetFacePart(const DuFace* f) const;
    // The part of a face, or null when there are no parts.
    const ObjPart* GetPartOf(const DuFace* f) const;
    // Puts `t` (null empties the slot) into the texture slot of part `part`; the part takes a
    // reference. False, and nothing changes, for a part index out of range.
    bool AssignTexture(int part, TxtInfo* t);
    // Destroys every part (releasing the textures) and empties the face indices.
    void Clear() {
        list.Free();
        faceParts.Free();
    }

    // The live faces of the owner grouped by part, in list order within a part; partEnds[p] is one
    // past the last face of part p (max(1, part count) entries; faces with a part index out of range
    // count as part 0). `arg` is kept for callers (they pass 2) and not interpreted.
    void qGetParts(TAry<DuFace*>& faces, TAry<int>& partEnds, int arg) const;
    // Makes the owner keep texture-coordinate indices per corner: with per-vertex coordinates and no
    // index triples, every face gets the ids of its vertices. Nothing without coordinates.
    void MakeTxtCoordsPerCorner();
    // Drops the texture coordinates no live face uses, renumbering the triples.
    void ShrinkTxtCoords();

    TAry<ObjPart> list;
    TAry<uint32_t> faceParts; // part index per face id (may be empty)

private:
    friend class DuTrans;
    DuTrans* owner_ = nullptr; // set by the DuTrans that holds these parts
};

// Whether every texture coordinate of the object is used by faces of one part only (true without
// index triples). The list form answers per object into `perObj` (may be null) and whether all are.
bool AreTcIdxPerPart(DuTrans* obj);
bool AreTcIdxPerPart(aryptr<DuTrans* const> objs, TAry<uint8_t>* perObj);
// Gives every part its own copies of the texture coordinates it shares with other parts.
void MakeTcIdxPerPart(DuTrans* obj);
// Puts the faces into part `part` (growing the part index array) and maps their texture
// coordinates so that they stay per part.
void AssignToPartAndMap(DuTrans* obj, aryptr<DuFace* const> faces, int part);

} // namespace zel
