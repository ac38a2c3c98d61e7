/*
 * Keeps the surface properties of an object's parts and the per-face numbers that select a part.
 * Copying and comparing properties share the same PartMask bits, so a mask that passes Compatible
 * names properties that are equal in both parts. Face lookups fall back to part 0, and ShrinkParts
 * changes the list and the face numbers together, which makes part indices and pointers held
 * elsewhere stale.
 */
#include "platform/core/mesh/ObjParts.h"

#include "platform/core/mesh/DuFace.h"

namespace zel {

ObjPart& ObjPart::operator=(const ObjPart& o) {
    if (this == &o) return *this;
    // Texture types count from 1 and slots from 0, hence the shift.
    for (int i = 0; i < 3; i++)
        SetTxt(TextureType(i + 1), o.slots_[i]);
    SetMapping(o.mapping_);
    name = o.name;
    sceneId = o.sceneId;
    ambient = o.ambient;
    diffuse = o.diffuse;
    specular = o.specular;
    shininess = o.shininess;
    transparency = o.transparency;
    return *this;
}

ObjPart::~ObjPart() {
    // Slots in order, then the mapping; each is null before its reference goes.
    for (refptr<TxtInfo>& t : slots_)
        t = nullptr;
    mapping_ = nullptr;
}

void ObjPart::SetMapping(IProjMapping* m) {
    mapping_ = m;
}

void CopyPropsToFrom(ObjPart& to, const ObjPart& from, const PartMask& mask) {
    if (mask.AnyQ(PART_TEXTURE)) to.SetTxt(TXT_TEXTURE, from.GetTxt(TXT_TEXTURE));
    if (mask.AnyQ(PART_LIGHTMAP)) to.SetTxt(TXT_LIGHTMAP, from.GetTxt(TXT_LIGHTMAP));
    if (mask.AnyQ(PART_BUMPMAP)) to.SetTxt(TXT_BUMPMAP, from.GetTxt(TXT_BUMPMAP));
    if (mask.AnyQ(PART_MAPPING)) to.SetMapping(from.GetMapping());
    if (mask.AnyQ(PART_SCENE_ID)) to.sceneId = from.sceneId;
    if (mask.AnyQ(PART_NAME)) to.name = from.name;
    if (mask.AnyQ(PART_AMBIENT)) to.ambient = from.ambient;
    if (mask.AnyQ(PART_DIFFUSE)) to.diffuse = from.diffuse;
    if (mask.AnyQ(PART_SPECULAR)) to.specular = from.specular;
    if (mask.AnyQ(PART_SHININESS)) to.shininess = from.shininess;
    if (mask.AnyQ(PART_TRANSPARENCY)) to.transparency = from.transparency;
}

// Textures and mappings match only when both parts hold the same object, and the numeric
// properties need exact equality without tolerance.
PartMask GetCompatibleMask(const ObjPart& a, const ObjPart& b) {
    unsigned short m = 0;
    if (a.GetTxt(TXT_TEXTURE) == b.GetTxt(TXT_TEXTURE)) m |= PART_TEXTURE;
    if (a.GetTxt(TXT_LIGHTMAP) == b.GetTxt(TXT_LIGHTMAP)) m |= PART_LIGHTMAP;
    if (a.GetTxt(TXT_BUMPMAP) == b.GetTxt(TXT_BUMPMAP)) m |= PART_BUMPMAP;
    if (a.GetMapping() == b.GetMapping()) m |= PART_MAPPING;
    if (a.sceneId == b.sceneId) m |= PART_SCENE_ID;
    if (a.name == b.name) m |= PART_NAME;
    if (a.ambient == b.ambient) m |= PART_AMBIENT;
    if (a.diffuse == b.diffuse) m |= PART_DIFFUSE;
    if (a.specular == b.specular) m |= PART_SPECULAR;
    if (a.shininess == b.shininess) m |= PART_SHININESS;
    if (a.transparency == b.transparency) m |= PART_TRANSPARENCY;
    return PartMask(m);
}

bool Compatible(const ObjPart& a, const ObjPart& b, const PartMask& mask) {
    // Bits outside PART_ALL_PROPS are ignored, so a mask holding no property bit answers true.
    // With texture and name asked and only the texture equal, the result lacks the name bit and
    // the answer is false.
    PartMask props = mask & PartMask(PART_ALL_PROPS);
    return (GetCompatibleMask(a, b) & props) == props;
}

TxtInfo* ObjPart::GetTxt(TextureType type) const {
    return type >= TXT_TEXTURE && type <= TXT_BUMPMAP ? slots_[type - 1].get() : nullptr;
}

void ObjPart::SetTxt(TextureType type, TxtInfo* t) {
    if (type < TXT_TEXTURE || type > TXT_BUMPMAP) return;
    slots_[type - 1] = t;
}

// The number is not checked against the part list; GetPartOf does that itself.
int ObjParts::GetFacePart(const DuFace* f) const {
    if (!f || f->id < 0 || f->id >= faceParts.Count()) return 0;
    return int(faceParts[f->id]);
}

bool ObjParts::AssignTexture(int part, TxtInfo* t) {
    if (part < 0 || part >= list.Count()) return false;
    list[part].SetTexture(t);
    return true;
}

// Null only when there are no parts. The pointer leads into the list's storage, so it must not be
// kept across changes to the list.
const ObjPart* ObjParts::GetPartOf(const DuFace* f) const {
    if (list.EmptyQ()) return nullptr;
    int p = GetFacePart(f);
    return p >= 0 && p < list.Count() ? &list[p] : &list[0];
}

// Drops parts no face uses and keeps the rest in order. With four parts and face numbers 3, 1, 3,
// the marks -1, 0, -1, 0 become -1, 0, -1, 1; old parts 1 and 3 remain and the faces read 1, 0, 1.
void ObjParts::ShrinkParts() {
    if (list.Count() <= 1) return;
    TAry<int> remap(list.Count());
    for (int& r : remap)
        r = -1;
    // Without face numbers every face reads part 0, so that one has to survive.
    if (faceParts.EmptyQ()) remap[0] = 0;
    for (uint32_t p : faceParts)
        if (int(p) < remap.Count()) remap[int(p)] = 0;
    int n = 0;
    for (int i = 0; i < list.Count(); i++)
        if (remap[i] == 0) remap[i] = n++;
    // Reached when no face number named an existing part; keeping part 0 leaves GetPartOf its
    // fallback.
    if (n == 0) remap[0] = n++;
    TAry<ObjPart> kept;
    kept.Reserve(n);
    for (int i = 0; i < list.Count(); i++)
        if (remap[i] >= 0) kept.Add(list[i]);
    list.Swap(kept);
    // remap is indexed by old numbers, so each entry must be translated exactly once.
    for (uint32_t& p : faceParts)
        if (int(p) < remap.Count() && remap[int(p)] >= 0) p = uint32_t(remap[int(p)]);
}

} // namespace zel
