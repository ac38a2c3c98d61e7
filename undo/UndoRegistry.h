#pragma once
// The undo registry: which undo record saves which object channels, and smart undo, which builds
// one record for a set of objects and channels out of the registered record factories.
//
// An entry {mask, creator} claims the channels of its mask; its creator makes an empty record for a
// scene host (no objects yet, count 0), or is null: the channels are then claimed but not undone.
// Entries are consulted in registration order, so an earlier entry claims its channels first.
//
// Start-up: the "Custom Undo Subsystem" (depending on "Object Channels Subsystem" and "App Init
// Instance") appends the built-in entries when the subsystem manager initialises it, in this order:
//    1 OBJ_TRANSFORM            Transform record        8 "Fit To Screen"        fit-to-screen record
//    2 "Render"                 none                    9 OBJ_SURFACE_PROPERTIES Surface Properties
//    3 "TextureType"            none                   10 OBJ_TEXTURE_PARAMS     Texture Params record
//    4 OBJ_RESOLUTION           none                   11 OBJ_IMAGE_NAME         Image Name record
//    5 OBJ_SELECT               Select record          12 OBJ_MATERIAL_ID        Material ID record
//    6 OBJ_NORMALS              Normals record         13 OBJ_TEXTURE_SELECT     Texture Select record
//    7 OBJ_REPLACE              replace record
// then runs the custom-undo chain once, whose links (pushed at load by the record files outside
// this one) register the further records.
//
// One thread; no lock. Entries are never removed; one registered at run time takes effect from the
// next CreateSmartUndo.

#include "framework/ObjChannels.h"
#include "platform/core/FuncChain.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "undo/ObjUndo.h"

namespace zel {

class DuTrans;
class SceneHost;

// Makes an empty record for `host` (may be null), reference count 0.
using ObjUndoCreator = ObjUndo* (*)(SceneHost* host);

struct ObjUndoEntry {
    ObjMask mask;           // the channels the entry claims
    ObjUndoCreator creator; // null: claimed, not undone
};

// Appends {mask, creator}. No check for duplicates or overlaps; a null creator is accepted.
void RegisterObjUndo(const ObjMask& mask, ObjUndoCreator creator);

// The entries in registration order (borrowed; valid until the next registration).
aryptr<const ObjUndoEntry> GetObjUndoRegistry();

// The head of the custom-undo chain. A link is pushed at load by setting its next to the head and
// the head to the link (FuncChainLink's pushing constructor); the chain runs in the reverse order
// of pushing, once, at the end of the subsystem's Initialize. Each link's function calls
// RegisterObjUndo.
FuncChainLink*& GetCustomUndoInitFuncs();

// The record for `objs` and `channels`, holding the objects' present state, with one reference for
// the caller; null when no entry with a creator claims any of the channels (also for an empty
// mask). The part channels (OBJ_PART_DATA) are claimed first by one part-properties record for
// exactly the part properties asked; then the registry entries in order, each that meets what is
// left claiming its whole mask. One record is returned as itself, several joined in a
// ManyObjUndoes in entry order (so undone in reverse entry order). Asking for the "Fit To Screen"
// channel makes every record of the result apply undo and redo without animation.
temp_refptr<ObjUndo> CreateSmartUndo(SceneHost* host, aryptr<DuTrans*> objs, const ObjMask& channels);

// Channels allocated by name on the first call ("Render", "TextureType", "Fit To Screen") and the
// same value ever after; OBJ_NONE when the channel registry ran out of bits.
ObjMask GetRenderChannel();
ObjMask GetTextureTypeChannel();
ObjMask GetFitToScreenChannel();
// GetTextureTypeChannel() with OBJ_TEXTURE_SELECT, fixed on the first call.
ObjMask GetTxtSelectChannel();

} // namespace zel
