#pragma once
// Copying objects: `DupTrans` (a working copy of an object), `CopyTextures` (giving a copy its own
// textures) and `DuTransColl` (a list of objects that may own them).

#include "platform/core/Maps.h"
#include "platform/core/QFlags.h"
#include "platform/core/TAry.h"

#include <cstdint>

namespace zel {

class DuTrans;
class TxtInfo;

// Property mask of a copy: the properties left out.
enum _PropMaskEnum : unsigned {
    PROP_HISTORY = 1, // the progressive history: the copy holds only the live mesh, compacted
};

// Makes copies of objects. A copy has the same faces and vertices (same ids and list order, unless
// the history is left out), the same per-id arrays, parts (textures shared: the parts take their
// own references), normals, transform and flags; the history is cloned (VirtHistory::Clone) and
// every aggregate of the source gets Copy(source, copy). The caller takes over each copy returned
// and deletes it; destroying the DupTrans does not touch the copies.
class DupTrans {
public:
    DupTrans() = default;
    // A new copy of `src` (null gives null) without the properties in `leaveOut`. With
    // PROP_HISTORY the copy carries no history and only the live mesh, compacted by DuShrink (ids in
    // the order of the old ids; aggregates are told through RemapVertProps/RemapFaceProps after Copy).
    DuTrans* DoCopy(DuTrans* src, QFlags<_PropMaskEnum, unsigned> leaveOut);
    // The last copy made (still owned by the caller who took it).
    DuTrans* GetCopy() const { return last_; }

private:
    DuTrans* last_ = nullptr;
};

// Gives every texture slot of the copy's parts a texture of its own: the texture's entry in `map`
// when it has one, else a new clone (TxtInfo::Clone) that is entered in the map, so textures
// shared by several parts or objects stay shared among the copies. A null map acts as an empty
// one for this call. The map holds no references; the parts do.
void CopyTextures(DuTrans* copy, IntMap<TxtInfo*>* map);

// A list of objects and whether it owns them.
class DuTransColl {
public:
    DuTransColl() = default;
    explicit DuTransColl(bool owning) : owns(owning ? 1 : 0) {}
    DuTransColl(const DuTransColl&) = delete;
    DuTransColl& operator=(const DuTransColl&) = delete;
    ~DuTransColl() { Flush(); }
    // Empties the list; owned objects are deleted.
    void Flush();
    void Add(DuTrans* o) { objs.Add(o); }
    int Count() const { return objs.Count(); }
    DuTrans* operator[](int i) const { return objs[i]; }

    PtrTAry<DuTrans> objs;
    uint8_t owns = 0;
};

} // namespace zel
