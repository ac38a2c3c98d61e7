#include "platform/core/mesh/ObjParts.h"

#include "platform/core/mesh/DuFace.h"

namespace zel {

ObjPart::ObjPart(const ObjPart& o)
    : name(o.name), sceneId(o.sceneId), ambient(o.ambient), diffuse(o.diffuse),
      specular(o.specular), shininess(o.shininess), transparency(o.transparency) {
  for (int i = 0; i < 3; i++) {
    slots_[i] = o.slots_[i];
    if (slots_[i]) slots_[i]->AddRef();
  }
}

ObjPart& ObjPart::operator=(const ObjPart& o) {
  if (this == &o) return *this;
  for (int i = 0; i < 3; i++) SetTxt(TextureType(i + 1), o.slots_[i]);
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
  for (TxtInfo*& t : slots_)
    if (t) {
      TxtInfo* old = t;
      t = nullptr;
      old->Release();
    }
}

TxtInfo* ObjPart::GetTxt(TextureType type) const {
  return type >= TXT_TEXTURE && type <= TXT_BUMPMAP ? slots_[type - 1] : nullptr;
}

void ObjPart::SetTxt(TextureType type, TxtInfo* t) {
  if (type < TXT_TEXTURE || type > TXT_BUMPMAP) return;
  TxtInfo*& slot = slots_[type - 1];
  if (t) t->AddRef();
  TxtInfo* old = slot;
  slot = t;
  if (old) old->Release();
}

int ObjParts::GetFacePart(const DuFace* f) const {
  if (!f || f->id < 0 || f->id >= faceParts.Count()) return 0;
  return int(faceParts[f->id]);
}

const ObjPart* ObjParts::GetPartOf(const DuFace* f) const {
  if (list.EmptyQ()) return nullptr;
  int p = GetFacePart(f);
  return p >= 0 && p < list.Count() ? &list[p] : &list[0];
}

void ObjParts::ShrinkParts() {
  if (list.Count() <= 1) return;
  TAry<int> remap(list.Count());
  for (int& r : remap) r = -1;
  if (faceParts.EmptyQ()) remap[0] = 0;
  for (uint32_t p : faceParts)
    if (int(p) < remap.Count()) remap[int(p)] = 0;
  int n = 0;
  for (int i = 0; i < list.Count(); i++)
    if (remap[i] == 0) remap[i] = n++;
  if (n == 0) remap[0] = n++;
  TAry<ObjPart> kept;
  kept.Reserve(n);
  for (int i = 0; i < list.Count(); i++)
    if (remap[i] >= 0) kept.Add(list[i]);
  list.Swap(kept);
  for (uint32_t& p : faceParts)
    if (int(p) < remap.Count() && remap[int(p)] >= 0) p = uint32_t(remap[int(p)]);
}

} // namespace zel
