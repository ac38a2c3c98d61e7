// The links of the custom-undo chain (GetCustomUndoInitFuncs) for the records defined outside the
// undo registry, in one translation unit so that their order is fixed: static initialisation across
// files has none. They are pushed in this order:
//   1. the id records ("KST3 ID (Texture)", then "KST3 ID (Object)"),
//   2. the texture-coordinate record (OBJ_TEXTURE_COORDS),
//   3. the vertex-list record (OBJ_GEOMETRY),
// and the chain runs in the reverse order of pushing, so the registry receives, after its built-in
// entries: OBJ_GEOMETRY, OBJ_TEXTURE_COORDS, OBJ_KST3_ID_TEXTURE, OBJ_KST3_ID_OBJECT.

#include "platform/core/FuncChain.h"
#include "undo/Kst3IdUndo.h"
#include "undo/TxtCoordsUndo.h"
#include "undo/UndoRegistry.h"
#include "undo/VListUndo.h"

namespace zel {

namespace {

void RegisterKst3IdUndoes() {
    RegisterObjUndo(OBJ_KST3_ID_TEXTURE, &CreateKst3TxtIdUndo);
    RegisterObjUndo(OBJ_KST3_ID_OBJECT, &CreateKst3ObjIdUndo);
}

ObjUndo* CreateTxtCoordUndoEntry(SceneHost* host) {
    return CreateTxtCoordUndo(host);
}

void RegisterTxtCoordUndo() {
    RegisterObjUndo(OBJ_TEXTURE_COORDS, &CreateTxtCoordUndoEntry);
}

ObjUndo* CreateVListUndoEntry(SceneHost* host) {
    return CreateVListUndo(host);
}

void RegisterVListUndo() {
    RegisterObjUndo(OBJ_GEOMETRY, &CreateVListUndoEntry);
}

// Declaration order is initialisation order within this file.
FuncChainLink gKst3IdUndoLink(GetCustomUndoInitFuncs(), &RegisterKst3IdUndoes);
FuncChainLink gTxtCoordUndoLink(GetCustomUndoInitFuncs(), &RegisterTxtCoordUndo);
FuncChainLink gVListUndoLink(GetCustomUndoInitFuncs(), &RegisterVListUndo);

} // namespace

} // namespace zel
