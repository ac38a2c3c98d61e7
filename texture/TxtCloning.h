#pragma once
// Cloning the textures of object parts.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/TxtInfo.h"
#include "texture/TxtLists.h"

#include <unordered_map>

namespace zel {

class DuTrans;

// Gives the selected slots (TXTLIST_TEXTURE, TXTLIST_LIGHTMAP, TXTLIST_BUMPMAP; with TXTLIST_SELECTED only
// selected textures) of every part a clone of its texture, one clone per distinct texture: parts that shared
// a texture share its clone.
void CloneTextures(aryptr<DuTrans*> objs, TxtListFlags flags);

// Clones textures once each and keeps sources and clones alive until Flush.
class SimpleTxtCloner {
public:
    SimpleTxtCloner() = default;
    SimpleTxtCloner(const SimpleTxtCloner&) = delete;
    SimpleTxtCloner& operator=(const SimpleTxtCloner&) = delete;

    // The clone of `t` (null for null), made on first request (borrowed: the cloner holds it).
    TxtInfo* Clone(TxtInfo* t);
    void Flush();

private:
    std::unordered_map<TxtInfo*, TxtInfo*> map_;
    RefTAry<TxtInfo> sources_, clones_;
};

} // namespace zel
