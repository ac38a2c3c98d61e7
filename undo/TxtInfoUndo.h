#pragma once
// TxtInfoUndo: the undo record of the textures of an object's parts (OBJ_TEXTURE_POINTERS): per
// part its texture, light map and bump map. Object-keyed (ObjKeyedUndo.h). Not registered with the
// undo registry: callers make it with CreateTxtInfoUndo.
//
// The saved lists have one entry per part of the object at capture time, in part order; an entry
// may be null and every other entry holds a reference, released with the value. Should the
// object's part count change afterwards, the record works on the parts both have (the lower
// count) and counts the change of the count as a difference.

#include "platform/core/TAry.h"
#include "platform/core/mesh/TxtInfo.h"
#include "undo/ObjKeyedUndo.h"

namespace zel {

struct TxtInfoValue {
    RefTAry<TxtInfo> textures;
    RefTAry<TxtInfo> lightMaps;
    RefTAry<TxtInfo> bumpMaps;
};

class TxtInfoUndo final : public ObjKeyedUndo<TxtInfoValue> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;

    ObjMask GetChannels() override { return OBJ_TEXTURE_POINTERS; }

    // The texture (first slot) that the record saved for part `part` of `obj`; null when `obj` is
    // not in the record or the part is past the saved list. No reference is added.
    virtual TxtInfo* GetSavedTexture(DuTrans* obj, int part);
    // Exchanges every object with its value as a redo would, without notices and without changing
    // the record's direction.
    virtual void SwapAll();

    void Get(DuTrans* obj, TxtInfoValue* v) override;
    void Set(DuTrans* obj, const TxtInfoValue* v) override;
    void Swap(DuTrans* obj, TxtInfoValue* v, bool undoing) override;
    bool Differs(DuTrans* obj, const TxtInfoValue* v) override;
};

// A new empty record for `host` (may be null), reference count 0.
TxtInfoUndo* CreateTxtInfoUndo(SceneHost* host);

} // namespace zel
