#pragma once
// `ObjPart` (a material part of an object: name, texture slots, material values) and `ObjParts`
// (the object's parts and the part index of every face).
//
// Texture slots hold counted references: an ObjPart takes a reference for every texture it holds
// and releases it when the slot changes or the part dies; copies take their own references.

#include "platform/core/CString.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/TxtInfo.h"

#include <cstdint>

namespace zel {

struct DuFace;

class ObjPart {
 public:
  ObjPart() = default;
  ObjPart(const ObjPart& o);
  ObjPart& operator=(const ObjPart& o);
  ~ObjPart();

  // The texture of a slot, or null (also for TXT_NONE and unknown types). Borrowed: no reference.
  TxtInfo* GetTxt(TextureType type) const;
  // Puts a texture into a slot (null empties it); the part takes a reference.
  void SetTxt(TextureType type, TxtInfo* t);
  void SetTexture(TxtInfo* t) { SetTxt(TXT_TEXTURE, t); }

  cstring name;
  uint64_t sceneId = 0;  // the part's id in the scene format
  FVector ambient{0.2f, 0.2f, 0.2f};
  FVector diffuse{0.8f, 0.8f, 0.8f};
  FVector specular{0.0f, 0.0f, 0.0f};
  float shininess = 0.0f;
  float transparency = 0.0f;

 private:
  TxtInfo* slots_[3] = {nullptr, nullptr, nullptr};  // texture, light map, bump map
};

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
  // Destroys every part (releasing the textures) and empties the face indices.
  void Clear() { list.Free(); faceParts.Free(); }

  TAry<ObjPart> list;
  TAry<uint32_t> faceParts;  // part index per face id (may be empty)
};

} // namespace zel
