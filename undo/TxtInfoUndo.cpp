/*
 * Saves the three texture slots of each part as pointers and exchanges them with the live slots,
 * so one saved value serves undo and redo in turn. Get fills the value's three lists in step, and
 * the other operations rely on that when they bound all three by the length of textures alone. Set
 * only reads the value and leaves it as it was.
 */
#include "undo/TxtInfoUndo.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// The parts a value and an object have in common: a part added or removed since the capture must
// not take the record past the end of either list.
int CommonParts(DuTrans* obj, const TxtInfoValue* v) {
    // With 5 parts now and 3 saved this gives 3, so parts 3 and 4 keep their present textures.
    int n = obj->parts.Count();
    return v->textures.Count() < n ? v->textures.Count() : n;
}

// Exchanges a part's slot with a saved entry, each keeping its own reference.
void SwapSlot(ObjPart& part, TextureType type, RefTAry<TxtInfo>& saved, int i) {
    // Keeps the part's texture alive after SetTxt replaces it, until SetAt has stored it.
    refptr<TxtInfo> present(part.GetTxt(type));
    part.SetTxt(type, saved[i]);
    saved.SetAt(i, present.get());
}

} // namespace

TxtInfo* TxtInfoUndo::GetSavedTexture(DuTrans* obj, int part) {
    int i = objects.Find(obj);
    if (i < 0) return nullptr;
    const RefTAry<TxtInfo>& saved = values[i].textures;
    return part >= 0 && part < saved.Count() ? saved[part] : nullptr;
}

void TxtInfoUndo::SwapAll() {
    for (int i = 0; i < objects.Count(); ++i)
        Swap(objects[i], &values[i], false);
}

void TxtInfoUndo::Get(DuTrans* obj, TxtInfoValue* v) {
    // Appends, so the value must arrive empty for entry p to belong to part p.
    for (int p = 0; p < obj->parts.Count(); ++p) {
        const ObjPart& part = obj->parts[p];
        v->textures.Add(part.GetTxt(TXT_TEXTURE));
        v->lightMaps.Add(part.GetTxt(TXT_LIGHTMAP));
        v->bumpMaps.Add(part.GetTxt(TXT_BUMPMAP));
    }
}

void TxtInfoUndo::Set(DuTrans* obj, const TxtInfoValue* v) {
    int n = CommonParts(obj, v);
    for (int p = 0; p < n; ++p) {
        ObjPart& part = obj->parts[p];
        part.SetTexture(v->textures[p]);
        part.SetTxt(TXT_LIGHTMAP, v->lightMaps[p]);
        part.SetTxt(TXT_BUMPMAP, v->bumpMaps[p]);
    }
}

void TxtInfoUndo::Swap(DuTrans* obj, TxtInfoValue* v, bool) {
    int n = CommonParts(obj, v);
    for (int p = 0; p < n; ++p) {
        ObjPart& part = obj->parts[p];
        SwapSlot(part, TXT_TEXTURE, v->textures, p);
        SwapSlot(part, TXT_LIGHTMAP, v->lightMaps, p);
        SwapSlot(part, TXT_BUMPMAP, v->bumpMaps, p);
    }
}

bool TxtInfoUndo::Differs(DuTrans* obj, const TxtInfoValue* v) {
    // Comes first because the loop indexes the saved lists by the object's part count. Below,
    // pointers are compared, so an edit inside the same texture is no difference.
    if (obj->parts.Count() != v->textures.Count()) return true;
    for (int p = 0; p < obj->parts.Count(); ++p) {
        const ObjPart& part = obj->parts[p];
        if (part.GetTxt(TXT_TEXTURE) != v->textures[p] || part.GetTxt(TXT_LIGHTMAP) != v->lightMaps[p] ||
            part.GetTxt(TXT_BUMPMAP) != v->bumpMaps[p])
            return true;
    }
    return false;
}

TxtInfoUndo* CreateTxtInfoUndo(SceneHost* host) {
    return new TxtInfoUndo(host);
}

} // namespace zel
