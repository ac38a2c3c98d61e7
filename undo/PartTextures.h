#pragma once
// PartTextures: which textures the parts of scene objects use, for the texture-keyed undo records
// (TxtKeyedUndo's default `Textures`). A part contributes its texture, light map and bump map; empty
// slots are left out. No reference is taken: the record takes its own.

#include "platform/core/TAry.h"

namespace zel {

class DuTrans;
class TxtInfo;

struct PartTextures {
    // Appends to `out` the textures of `objs` (objects in order, parts in order, per part texture,
    // light map, bump map), each once at its first occurrence. Null objects are skipped.
    static void List(aryptr<DuTrans*> objs, TAry<TxtInfo*>& out);
    // True when some part of `obj` has one of `txts` in one of its three slots; false for null.
    static bool UsesAny(DuTrans* obj, aryptr<TxtInfo* const> txts);
};

} // namespace zel
