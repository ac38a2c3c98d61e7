#pragma once
// TxtCoordUndo: the undo record of the texture-coordinate channel (OBJ_TEXTURE_COORDS): per object
// its texture coordinates and its texture-coordinate index triples.
//
// It is an animated record (AnimObjUndo.h): when the undo host undoes or redoes it and only the
// coordinates changed, with their count kept, they glide to their target during one second; a
// change of the index triples, or of the coordinate count, is undone and redone at once.
//
// Smart undo makes it through the undo registry: a link of the custom-undo chain (CustomUndoLinks.cpp)
// registers CreateTxtCoordUndo for OBJ_TEXTURE_COORDS when the "Custom Undo Subsystem" starts.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "undo/AnimUndo.h"

namespace zel {

class DuTrans;
class SceneHost;

class TxtCoordUndo : public ObjUndo {
public:
    using ObjUndo::ObjUndo;
    using ObjUndo::Redo;
    using ObjUndo::Undo;

    // The coordinates `obj` had when the record captured it: a view of the saved array (no copy),
    // valid while the record is not changed. Empty for an object the record does not hold, and from
    // the moment the record has compared its states (pruning, so after AddIt).
    virtual aryptr<FPoint> GetSavedTxtCoords(DuTrans* obj) = 0;

protected:
    ~TxtCoordUndo() override = default;
};

// The per-object state of the record.
struct TxtCoordState {
    TAry<FPoint> coords;     // the object's texture coordinates
    bool hasCoords = false;  // whether coords is part of the state
    TAry<IVector> indices;   // the object's index triples, one per face id
    bool hasIndices = false; // whether indices is part of the state
    bool compared = false;   // set by the first Differs (saved) or GetStartState (start)
};

// A new, empty record for `host` (may be null; without a host it never animates nor notifies),
// reference count 0.
TxtCoordUndo* CreateTxtCoordUndo(SceneHost* host);

} // namespace zel
