#pragma once
// `TxtInfo`: a texture as the mesh model sees it: a counted object (AddRef and Release are its
// first two virtual operations) with a name, an optional image, a selected flag, a scene-format id
// and a word of temporary flag bits.
//
// A new TxtInfo has the count 0; the first holder's AddRef makes it 1 and the Release that reaches 0
// deletes it. Temporary flag bits are taken for one operation over many textures
// (StaticAllocFlag), set and cleared by that operation, and given back (StaticFreeFlag) with every
// bit cleared. FlushRendererInfo drops what renderers cached for the texture (the stand-in counts
// the calls so that tests can observe them).

#include "platform/core/CString.h"
#include "platform/core/mesh/Snap.h"

#include <cstdint>

namespace zel {

// The texture slots of a part.
enum TextureType : int32_t {
  TXT_NONE = 0,
  TXT_TEXTURE = 1,
  TXT_LIGHTMAP = 2,
  TXT_BUMPMAP = 3,
};

class TxtInfo {
 public:
  TxtInfo() = default;
  TxtInfo(const TxtInfo&) = delete;
  TxtInfo& operator=(const TxtInfo&) = delete;

  virtual int AddRef() { return ++refs_; }
  virtual int Release();
  // Renderers drop their cached data of this texture.
  virtual void FlushRendererInfo() { flushCount_++; }
  virtual void AddMemUsage(double& a, double& b, double& c) const;
  // A new texture with this one's name, image, selection and id (count 0, no flag bits).
  virtual TxtInfo* Clone() const;
  virtual ~TxtInfo() = default;

  // One temporary flag bit for all textures; throws ErrorX when all 32 are taken.
  static uint32_t StaticAllocFlag();
  static void StaticFreeFlag(uint32_t mask);

  int RefCount() const { return refs_; }
  cstring name;        // the image's name
  uint8_t selected = 0;
  uint32_t flags = 0;  // temporary flag bits
  uint64_t sceneId = 0;
  Snap image;          // empty when the texture has no image
  int flushCount_ = 0;

 private:
  int refs_ = 0;
};

} // namespace zel
