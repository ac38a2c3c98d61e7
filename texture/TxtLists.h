#pragma once
// Texture lists over objects: which textures the parts of a list of objects use, and the small
// services over them (flushing renderer data, selecting all images of a slot, counting the
// selected textures a command will work on).
//
// A part has three texture slots (TextureType 1 texture, 2 light map, 3 bump map); an empty slot is
// left out of every list, and so are null objects. The lists borrow the textures: no reference is
// taken or released. All operations run on the caller's thread. GetUniqueTextureList and
// FlushRendererInfo take one temporary texture flag bit of the core for their duration and give it
// back, every mark cleared, before they return (TxtInfo::StaticAllocFlag throws ErrorX when all 32
// bits are taken; nothing is changed then).

#include "platform/core/QFlags.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/TxtInfo.h"

namespace zel {

class DuTrans;
class SceneHost;

// Which textures a texture list takes.
enum _TxtListEnum : unsigned int {
    TXTLIST_TEXTURE = 1,  // a part's texture
    TXTLIST_LIGHTMAP = 2, // its light map
    TXTLIST_SELECTED = 4, // only textures whose selection byte is set
    TXTLIST_BUMPMAP = 8,  // its bump map
};
using TxtListFlags = QFlags<_TxtListEnum, unsigned int>;

// Empties `out` (and `kinds` when given), then lists, objects in list order and parts in order, per
// part its texture (TXTLIST_TEXTURE), light map (TXTLIST_LIGHTMAP) and bump map (TXTLIST_BUMPMAP),
// each when its kind is wanted, its slot is filled and, with TXTLIST_SELECTED, its selection byte is
// set. A texture used by several parts is listed once per use. `kinds` (may be null) receives the
// slot's flag of each entry, united with TXTLIST_SELECTED when that flag was given.
void GetTextureList(aryptr<DuTrans*> objs, PtrTAry<TxtInfo>& out, TxtListFlags flags,
                    TAry<TxtListFlags>* kinds);

// As GetTextureList, then every later repetition of a texture is removed (the kinds list loses the
// same positions), so each texture stands once at its first occurrence.
void GetUniqueTextureList(aryptr<DuTrans*> objs, PtrTAry<TxtInfo>& out, TxtListFlags flags,
                          TAry<TxtListFlags>* kinds);

// Calls TxtInfo::FlushRendererInfo once on every texture (any slot) used by an object of `a` and by
// no object of `b`. Either list may be empty.
void FlushRendererInfo(aryptr<DuTrans*> a, aryptr<DuTrans*> b);
// Calls TxtInfo::FlushRendererInfo on the texture of every filled slot of the list, once per use.
void FlushRendererInfo(aryptr<DuTrans*> objs);

// The list flag of a slot: 1 gives 1, 2 gives 2, 3 gives 8, anything else 0.
TxtListFlags TextureTypeToListFlags(TextureType type);
// "Texture", "Light Map", "Bump Map"; anything else "".
cstring ToString(TextureType type);

// Sets the selection byte of the texture in slot `type` of every part of every object to `on`.
// Answers false at once for type 0 or an empty list; otherwise whether any texture's byte changed.
bool SelectAllImages(aryptr<DuTrans*> objects, TextureType type, bool on);
// The same over the scene's objects and the texture host's scratch object; false for a null host.
bool SelectAllImages(SceneHost* host, TextureType type, bool on);

// The number of selected textures of the texture host's current type that a command will work on
// (used by selected objects, and by the scratch object with `scratch`). When that is fewer than
// those used by any object or the scratch object, warns (flag set) "'<command>' is not applied to
// <n> <type>(s), because they belong to unselected objects.".
int CheckUnselObjsTxts(SceneHost* host, bool scratch, const char* command);

} // namespace zel
