#pragma once
// Texture lists over objects: which textures the parts of a list of objects use, and two small
// services over them (flushing renderer data, selecting all images of a slot).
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
// set. Every later repetition of a texture is then removed, so each texture stands once at its
// first occurrence. `kinds` (may be null) receives the kind flag of each listed entry and loses the
// same positions.
void GetUniqueTextureList(aryptr<DuTrans*> objs, PtrTAry<TxtInfo>& out, TxtListFlags flags,
                          TAry<TxtListFlags>* kinds);

// Calls TxtInfo::FlushRendererInfo once on every texture (any slot) used by an object of `a` and by
// no object of `b`. Either list may be empty.
void FlushRendererInfo(aryptr<DuTrans*> a, aryptr<DuTrans*> b);

// Sets the selection byte of the texture in slot `type` of every part of every object to `on`.
// Answers false at once for type 0 or an empty list; otherwise whether any texture's byte changed.
bool SelectAllImages(aryptr<DuTrans*> objects, TextureType type, bool on);

} // namespace zel
