#pragma once
// Undoable operations that change which objects a scene holds, or rework objects by replacing or
// converting them: replacing objects, inserting new objects placed in free space, the commands
// "Delete Histories" and "Split Texture Coordinates", and adding an object's parts to the scene's
// texture object. Two list operations apply a replacement to a caller's own list.
//
// Undo records: the operations build their records through smart undo (UndoRegistry.h). When the
// registry has no creator for a channel they need (the undo subsystem was not started), nothing
// undoable can be made: the operation then changes nothing and says so (a null record or false).
//
// Ownership: objects that leave the scene through a replacement are owned by its record from then
// on (ReplaceUndo.h); the new objects given to InsertAndPlaceObjs belong to the scene once inserted.
// Callers pass a scene host; only MakeTxtCoordsPerPart accepts null. Host's thread only.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "undo/IUndoInfo.h"
#include "undo/ObjUndo.h"

namespace zel {

class DuTrans;
class SceneElem;
class SceneHost;

// Removes from `list` every entry that `removed` holds and appends the entries of `added`; the
// remaining entries keep their order, nothing is deleted. `removed` must be sorted by address,
// ascending: entries are looked up in it by binary search.
void ReplaceObjs(PtrTAry<DuTrans>& list, aryptr<DuTrans*> removed, aryptr<DuTrans*> added);
// The same for a list of scene elements.
void ReplaceSceneElems(TAry<SceneElem*>& list, aryptr<SceneElem*>& removed, aryptr<SceneElem*>& added);

// Replaces the objects in the scene (ReplaceSceneObjs) and returns the record of the replacement,
// one reference for the caller, neither filed nor announced. Null when the scene's objects did not
// change, and when no replace record can be made (nothing is then replaced).
temp_refptr<ObjUndo> ReplaceObjsWithUndo(SceneHost* host, aryptr<DuTrans*> removed, aryptr<DuTrans*> added);

// Moves the new objects into free space beside the scene's objects (one by one, or as one group
// with `placeAsGroup`), selects them (and first deselects the others with `deselect`), fits the
// views and inserts the objects into the scene. Returns the record of the whole step, one reference
// for the caller, not filed; undoing it takes the insertion back first, then the fitting, then the
// deselection. Null, with the others' selection as it was, when the insertion cannot be recorded.
temp_refptr<IUndoInfo> InsertAndPlaceObjs(SceneHost* host, aryptr<DuTrans*> objs, bool deselect,
                                          bool placeAsGroup);

// Replaces every (selected) object that has a progressive history by a copy without it, as one undo
// step under the command "Delete Histories". True when a step was filed; false when no object had
// a history (then not even the command id is made) or nothing could be recorded (the copies are
// then dropped and the scene is left alone).
bool DeleteHistories(SceneHost* host, bool selectedOnly);

// Runs DeleteHistories, then gives every (selected) object whose texture coordinates are shared
// between parts coordinates of their own per part, as one undo step under the command "Split
// Texture Coordinates". Nothing for a null host. True when that step was filed; false when all
// objects were already per part or the change could not be recorded (the objects are then left
// as they are).
bool MakeTxtCoordsPerPart(SceneHost* host, bool selectedOnly);

// Appends copies of the parts of `obj` to the parts of the scene's texture object (replacing its
// parts with `replace`) and returns the record of that change, one reference for the caller, not
// pruned, filed or announced. Null when `obj` is null or has no parts, or when the scene has no
// texture object.
temp_refptr<ObjUndo> AddSceneTexturesWithUndo(SceneHost* host, DuTrans* obj, bool replace);

// The command ids of "Delete Histories" and "Split Texture Coordinates": a new local id and a
// command of that name and display name, made on the first call and the same ever after.
int GetDeleteHistoriesCmdID();
int GetSplitTxtCoordsCmdID();

} // namespace zel
