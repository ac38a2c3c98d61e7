#pragma once
// ITxtHost: the texture host of a scene. It looks at one texture slot (the texture type) of the
// scene's parts, caches which textures of that slot are in use, by which objects, and which of them
// are selected, and keeps the scene's texture-host object: an object without faces whose parts
// hold textures that belong to the scene without being on any object.
//
// Texture lists: a query names one of four lists by (selectedObjs, withTxtObj):
//   selectedObjs false, withTxtObj false: the textures used by scene objects;
//   selectedObjs false, withTxtObj true:  those, and the textures of the texture-host object;
//   selectedObjs true,  withTxtObj false: the textures used by selected scene objects;
//   selectedObjs true,  withTxtObj true:  those, and the textures of the texture-host object that
//                                         no scene object uses.
// "Selected textures" are those among them whose selection byte is set.
//
// The host owns its texture host (SceneHost::GetTxtHost). The cache listens to the parts, texture
// pointers, texture selection, replace and select channels and to "TextureType", and recomputes on
// the first query after a notice. Without a scene host every list is empty.
//
// Reference counted (interlocked); the texture-host object and the cached lists live as long as the
// texture host. Host's thread only otherwise.

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/TxtInfo.h"

namespace zel {

class DuTrans;
class SceneHost;

class ITxtHost {
public:
    virtual int AddRef() = 0;
    // At 0 the texture host unregisters from its scene host and destroys itself.
    virtual int Release() = 0;
    // The texture slot looked at (TXT_NONE: none).
    virtual TextureType GetTextureType() = 0;
    // Looks at another slot: the textures of the slot being left become selected, the scene hears
    // of a texture-selection change, and for a slot other than TXT_NONE the texture command
    // {CCC45131-1623-11D4-9975-0050DA1FF45A} runs on the scene. The same slot again does nothing;
    // without a scene host the type stays and only the cache is invalidated.
    virtual void SetTextureType(TextureType type) = 0;
    // The scene's texture-host object; never null; owned by the texture host.
    virtual DuTrans* GetTxtObject() = 0;
    // The number of textures in a list (see above).
    virtual int CountTxts(bool selectedObjs, bool withTxtObj) = 0;
    // The number of selected textures in a list.
    virtual int CountSelTxts(bool selectedObjs, bool withTxtObj) = 0;
    // The selected texture of a list when it is the only one, else null. Borrowed.
    virtual TxtInfo* GetSelTxt(bool selectedObjs, bool withTxtObj) = 0;
    // Whether a scene object uses `txt` (false for null).
    virtual bool UsedTxtQ(TxtInfo* txt) = 0;
    // Whether a selected scene object uses `txt` (false for null).
    virtual bool UsedBySelQ(TxtInfo* txt) = 0;

protected:
    virtual ~ITxtHost() = default;
};

// A new texture host with one reference for the caller, type TXT_NONE; registered with `host` when
// it is not null.
temp_refptr<ITxtHost> CreateTxtHost(SceneHost* host);

} // namespace zel
