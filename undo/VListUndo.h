#pragma once
// VListUndo: the undo record of the geometry channel (OBJ_GEOMETRY): per object a copy of its
// vertex positions.
//
// An animated record (AnimUndo.h): when the undo host undoes or redoes it and every object still
// has as many positions as its saved list, the vertices glide during one second from where they are
// to the saved positions; otherwise the whole record undoes at once. Every write of positions (a
// step, a swap, a restore) is followed by DuTrans::GeometryChanged on the object.
//
// Identity: CastTo answers the record for kVListUndoIID {4E534FB0-FD1F-11D3-AC67-00104B98EC2B}
// and null for every other id, so a holder of some undo record can reach GetSavedVList.
//
// Smart undo makes it through the undo registry: a link of the custom-undo chain registers
// CreateVListUndo for OBJ_GEOMETRY when the "Custom Undo Subsystem" starts. One thread.

#include "platform/core/Guid.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "undo/ObjUndo.h"

namespace zel {

class DuTrans;
class SceneHost;

inline constexpr GUID kVListUndoIID = MakeGuid("{4E534FB0-FD1F-11D3-AC67-00104B98EC2B}");

class VListUndo : public ObjUndo {
public:
    using ObjUndo::ObjUndo;
    using ObjUndo::Redo;
    using ObjUndo::Undo;

    // The positions saved for `obj` (the first entry of the record for it): a view of the saved
    // list, no copy, valid while the record is not changed. It always shows the saved list: after an
    // undo or a redo, the positions the next redo or undo restores. Empty for an object not held.
    virtual aryptr<FVector> GetSavedVList(DuTrans* obj) = 0;

protected:
    ~VListUndo() override = default;
};

// A new, empty record for `host` (may be null; without a host it never animates nor notifies),
// reference count 0. The creator the undo registry holds for OBJ_GEOMETRY.
VListUndo* CreateVListUndo(SceneHost* host);

} // namespace zel
