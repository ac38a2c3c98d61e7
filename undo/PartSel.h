#pragma once
// PartSel: the part selection cache of an object. For each part of the object it keeps the part's
// faces and how many of them are in each selection state, and orders each part's faces by state,
// so that the selected faces of a part form one range.
//
// Face states, decided in this order (the flags of VertSel.h):
//   0  not FACE_UNSELECTABLE, FACE_SELECTED
//   1  not FACE_UNSELECTABLE, not FACE_SELECTED, ANY_VERT_SELECTED
//   2  none of face flag 16, FACE_SELECTED, ANY_VERT_SELECTED
//   3  face flag 16
// Selectors (CountFaces, GetFaces with a selector); n is the part's face count:
//   0 all faces in list order (no status computed)   5    states 1 and 2
//   1 states 0, 1, 2                                 6, 7 state 2
//   2 state 0                                        8    state 3
//   3, 4 states 0 and 1                              other none (count 0, empty range)
// After the status of a part is computed, its range is ordered state 0, 1, 2, 3; within a state the
// faces are in the reverse of their previous order.
//
// The cache is an aggregate of the object ("Cached face lists and selection status"), made by
// GetPartSel. Any mesh change clears the face lists (through the aggregate operations), any
// selection change the states (InvalidatePartSel, called by VertSel::SelChanged). Part indices are
// 0-based; an index outside the object's parts answers 0, an empty range or false (NumFaces of an
// index below 1 answers part 0). The ranges handed out are views into the cache, valid until the
// next rebuild or status computation of that part. One thread: all caches share one scratch array.

#include "platform/core/TAry.h"

namespace zel {

class DuTrans;
struct DuFace;

class PartSel {
public:
    // With `selectionOnly` the states are recomputed on the next query; otherwise the face lists.
    virtual void Invalidate(bool selectionOnly) = 0;
    virtual int NumFaces(int part) = 0;
    virtual aryptr<DuFace*> GetFaces(int part) = 0;
    virtual int CountFaces(int part, int selector) = 0;
    virtual aryptr<DuFace*> GetFaces(int part, int selector) = 0;
    // Every face of the part is selected or touches a selected vertex (and none has flag 16); false
    // for a part without faces.
    virtual bool AllFacesTouchedQ(int part) = 0;
    // No face of the part has flag 16, and the part has a face.
    virtual bool NoFlaggedFacesQ(int part) = 0;

protected:
    ~PartSel() = default;
};

// The object's cache, got or created, for `partsArg` (handed to ObjParts::qGetParts; callers pass
// 2); a different object or argument than before clears the face lists. Never null.
PartSel* GetPartSel(DuTrans* obj, int partsArg);
// Invalidate of the object's cache when it has one (null and objects without one: nothing, and no
// cache is made).
void InvalidatePartSel(DuTrans* obj, bool selectionOnly);

} // namespace zel
