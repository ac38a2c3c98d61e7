#pragma once
// VertSelUndo: the undo record of the "Vertex Selection" channel (GetVertSelChannel): per object
// the selection weights and the face flags FACE_SELECTED and 16.
//
// An animated record (AnimUndo.h): when only the weights changed, the undo host's undo and redo fade
// them during one second from their present values to the saved ones (an empty selection counts
// as all weights 0), and at the end the saved weights are in place exactly. A change of either face
// flag, or a record made with animation off, undoes and redoes at once. The listener's channels are
// OBJ_SELECT | OBJ_REPLACE; CastTo answers null for every id.
//
// Pruning (RemoveUnchanged) drops the parts of a state that did not change: weights equal entry by
// entry (0 equals -0; empty equals all zeros), face bits that all agree. One thread.

#include "platform/core/Bits.h"
#include "platform/core/TAry.h"
#include "undo/VertSel.h"

namespace zel {

// The saved selection of one object.
struct VertSelState {
    TAry<float> weights;     // a copy of the object's weights
    bool hasWeights = false; // whether weights is part of the state
    IBitSet faceSel;         // bit i: face id i carries FACE_SELECTED
    bool hasFaceSel = false; // whether faceSel is part of the state
    IBitSet faceFlag16;      // bit i: face id i carries face flag 16
    bool hasFaceFlag16 = false;
};

// CreateVertSelUndo(host, animate) (VertSel.h) makes the record: reference count 0, `host` may be
// null (then it never animates nor notifies), animation allowed when `animate`.

} // namespace zel
