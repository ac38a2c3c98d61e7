/*
 * Swaps textures for clones so that each distinct source gets one clone, either across the parts
 * of many objects or one texture at a time through a cloner that remembers its results.
 */
#include "texture/TxtCloning.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

void CloneTextures(aryptr<DuTrans*> objs, TxtListFlags flags) {
    struct Entry {
        refptr<TxtInfo> key, clone;
    };
    std::unordered_map<TxtInfo*, Entry> map;
    const struct {
        TextureType type;
        _TxtListEnum kind;
    } slots[3] = {
        {TXT_TEXTURE, TXTLIST_TEXTURE}, {TXT_LIGHTMAP, TXTLIST_LIGHTMAP}, {TXT_BUMPMAP, TXTLIST_BUMPMAP}};
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); p++) {
            ObjPart& part = obj->parts[p];
            for (const auto& s : slots) {
                if (!flags.AnyQ(s.kind)) continue;
                TxtInfo* t = part.GetTxt(s.type);
                if (!t || (flags.AnyQ(TXTLIST_SELECTED) && !t->selected)) continue;
                Entry& e = map[t];
                // The entry must hold the source too: SetTxt below may drop its last other
                // reference, and a later texture at the freed address would then be mistaken for
                // it.
                if (!e.key) {
                    e.key = t;
                    e.clone = t->Clone();
                }
                part.SetTxt(s.type, e.clone);
            }
        }
    }
}

TxtInfo* SimpleTxtCloner::Clone(TxtInfo* t) {
    if (!t) return nullptr;
    auto it = map_.find(t);
    if (it != map_.end()) return it->second;
    TxtInfo* c = t->Clone();
    // The map holds plain pointers, so these lists keep both its keys and its clones valid until
    // Flush.
    sources_.Add(t);
    clones_.Add(c);
    map_[t] = c;
    return c;
}

void SimpleTxtCloner::Flush() {
    map_.clear();
    clones_.Empty();
    sources_.Empty();
}

} // namespace zel
