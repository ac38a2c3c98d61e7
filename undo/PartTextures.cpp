/*
 * Lists the distinct textures of a set of objects through the general unique-texture walk, and
 * tests one object against given textures by looking into the three slots of its parts directly.
 */
#include "undo/PartTextures.h"

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"
#include "texture/TxtLists.h"

namespace zel {

void PartTextures::List(aryptr<DuTrans*> objs, TAry<TxtInfo*>& out) {
    // Gathered apart from `out`, then appended, so entries already in `out` stay and are not
    // checked for duplicates.
    PtrTAry<TxtInfo> listed;
    GetUniqueTextureList(objs, listed,
                         TxtListFlags(TXTLIST_TEXTURE) | TxtListFlags(TXTLIST_LIGHTMAP) |
                             TxtListFlags(TXTLIST_BUMPMAP),
                         nullptr);
    for (TxtInfo* t : listed)
        out.Add(t);
}

bool PartTextures::UsesAny(DuTrans* obj, aryptr<TxtInfo* const> txts) {
    if (!obj) return false;
    static TextureType const kSlots[] = {TXT_TEXTURE, TXT_LIGHTMAP, TXT_BUMPMAP};
    for (int p = 0; p < obj->parts.Count(); ++p) {
        for (TextureType slot : kSlots) {
            // An empty slot never matches, even a null entry of `txts`.
            TxtInfo* t = obj->parts[p].GetTxt(slot);
            if (t && txts.Find(t) >= 0) return true;
        }
    }
    return false;
}

} // namespace zel
