#pragma once
// Setting properties of object parts (textures, mapping, materials, name) on the selected faces of
// the selected objects, as one undo step.
//
// Which faces: when some object of the list has a vertex or face selection, the faces of a part
// that are selected or touch a selected vertex (PartSel selector 4), and objects without any
// selection are left alone; when no object has a selection, every face without FACE_UNSELECTABLE
// (selector 1). A part whose affected faces are all of its faces changes in place; otherwise the
// affected faces move to a new part that has the old part's properties (less its "KST3 ID (Part)")
// with the new values (the part is split). With a selection, objects carrying a progressive history
// are first replaced by copies without one (undoably), and the copies are edited.

#include "framework/ObjChannels.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/ObjParts.h"

namespace zel {

class DuTrans;
class SceneHost;

// Sets the properties of `mask` from `props` on the selected faces of the host's selected objects
// and files the change with the host's undo host as one step under `cmdId` (a group joined with
// MergeFrom; the group is closed even when nothing changed).
void SetSelectedFacesProperties(SceneHost* host, const ObjPart& props, const PartMask& mask, int cmdId);

// The channels that setting those properties would touch on `obj` (on its selected faces when
// `selectedOnly`); none when nothing would change. A part that would be split gives the part
// channels, OBJ_MATERIAL_ID, and OBJ_TEXTURE_COORDS unless the object's texture-coordinate indices
// are per part already; parts changing whole give the channels of the changed properties; an object
// with a history adds OBJ_REPLACE.
const ObjMask ChannelsForSetProperties(DuTrans* obj, const ObjPart& props, const PartMask& mask,
                                       bool selectedOnly);
// The same for a list: selectedOnly is whether any object of the list has a selection; the union of
// the objects' channels (none for an empty list).
const ObjMask ChannelsForSetProperties(aryptr<DuTrans*> objs, const ObjPart& props, const PartMask& mask);

} // namespace zel
