#pragma once
// PartPropsUndo: the undo record of the data an object keeps per part (OBJ_PART_DATA): textures,
// texture mapping, part id, name, material values, and the part list itself. Object-keyed
// (ObjKeyedUndo.h); a value is a copy of the object's part list.
//
// Smart undo makes it whenever a request meets OBJ_PART_DATA and sets the requested part
// properties (SetRequestedParts). While it compares the objects with their saved parts
// (RemoveUnchanged) it learns which properties really changed; once pruned it announces, undoes and
// redoes only those. A change of an object's part count counts as a change of everything: the
// whole part list is then exchanged.
//
// The saved parts hold every property of the parts, also those not requested, so that exchanging
// the whole list after a change of the part count gives back the parts exactly as they were.
// Before pruning the record works with the requested properties; an object whose part count
// changed is then exchanged whole as well, never indexed past the shorter list.

#include "platform/core/TAry.h"
#include "platform/core/mesh/ObjParts.h"
#include "undo/ObjKeyedUndo.h"
#include "undo/PartMask.h"

namespace zel {

class PartPropsUndo final : public ObjKeyedUndo<TAry<ObjPart>> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;

    // The properties the record covers; set before AddObjs.
    void SetRequestedParts(PartMask parts) { requestedParts = parts; }
    PartMask GetRequestedParts() const { return requestedParts; }
    // The properties found changed so far (grows with every comparison).
    PartMask GetChangedParts() const { return changedParts; }
    bool ReducedQ() const { return reduced; }

    // After pruning: the channels of the changed properties; before: those of the requested ones.
    ObjMask GetChannels() override;
    // The object-keyed pruning; when something is kept, the record is reduced to what changed.
    temp_refptr<ObjUndo> RemoveUnchanged() override;
    // The object list and one part list per object; the parts inside are not counted.
    void AddMemUsage(double& used, double& allocated, double& blocks) override;

    void Get(DuTrans* obj, TAry<ObjPart>* v) override;
    void Set(DuTrans* obj, const TAry<ObjPart>* v) override;
    void Swap(DuTrans* obj, TAry<ObjPart>* v, bool undoing) override;
    bool Differs(DuTrans* obj, const TAry<ObjPart>* v) override;

private:
    // changedParts once reduced, requestedParts before.
    PartMask WorkingMask() const { return reduced ? changedParts : requestedParts; }

    PartMask requestedParts;
    PartMask changedParts;
    ObjMask reducedChannels = OBJ_NONE;
    bool reduced = false;
};

} // namespace zel
