#pragma once
// Vertex and face selection of scene objects.
//
// Vertices are selected by weight: one float per vertex id; a weight above 0 selects its vertex
// (the value is a strength tools may use); 0, negative values and NaN do not. The weights are
// either empty (nothing selected) or at least DuTriang::GetMaxVerts() long; validation empties
// shorter arrays and arrays whose weights are all 0 or NaN. Faces are selected by the face flag
// FACE_SELECTED; validation derives ANY_VERT_SELECTED, set on a face (without FACE_UNSELECTABLE) with a
// corner weight above 0.
//
// The selection lives in an aggregate of the object (VertSelImpl.h), made on first use by any
// function below (so each of them may attach an empty selection; none returns null). Faces are
// visited in this order: the face list, then the faces the progressive history hides.
//
// Start-up: a link of the executable-init chain (which the host runs) allocates ANY_VERT_SELECTED,
// then FACE_SELECTED (both static face flags), gets the "Vertex Selection" channel and registers
// the undo creator of that channel (VertSelUndo.h). Until then both flags are 0 and every flag
// operation here does nothing.
//
// One thread; no lock.

#include "framework/ObjChannels.h"
#include "platform/core/TAry.h"

namespace zel {

class DuTrans;
class SceneHost;
class ObjUndo;

// Face flag masks, filled by the start-up link (0 before it ran).
extern int ANY_VERT_SELECTED;
extern int FACE_SELECTED;

// The selection of one object. Reference counted with the aggregate behind it.
class VertSel {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Validates (UpdateFaceFlags), then answers the weights by reference.
    virtual TAry<float>& GetWeights() = 0;
    // The weights or FACE_SELECTED changed: derived state is stale, the part selection cache too.
    // Every writer of weights or FACE_SELECTED calls it afterwards.
    virtual void SelChanged() = 0;
    // Validation: recomputes ANY_VERT_SELECTED and whether any face is selected, when stale.
    virtual void UpdateFaceFlags() = 0;
    // Validates, then answers whether some face (visible or hidden) carries FACE_SELECTED.
    virtual bool AnyFacesSelectedQ() = 0;
    // The weights without validation.
    virtual TAry<float>& GetWeightsRaw() = 0;

protected:
    virtual ~VertSel() = default;
};

// The channel named "Vertex Selection", allocated on the first call and the same ever after.
ObjMask GetVertSelChannel();

// The object's selection, got or created; never null, no reference added.
VertSel* GetVertSel(DuTrans* obj);
// The same; empty weights are first sized to GetMaxVerts() with every weight 0 (no SelChanged).
VertSel* CreateVertSel(DuTrans* obj);
// UpdateFaceFlags of the object's selection.
void ValidateVertSel(DuTrans* obj);

// Whether the validated weights hold exactly GetMaxVerts() entries.
bool AnyVertsSelectedQ(DuTrans* obj);
bool AnyVertsSelectedQ(aryptr<DuTrans*> objs);
bool AnyFacesSelectedQ(DuTrans* obj);
bool AnyFacesSelectedQ(aryptr<DuTrans*> objs);
// Faces first, then vertices; for a list, the first object that has either ends the test.
bool AnyVertsOrFacesSelectedQ(DuTrans* obj);
bool AnyVertsOrFacesSelectedQ(aryptr<DuTrans*> objs);

// The number of validated weights that are neither 0 nor NaN (negative weights count).
int GetNumSelVerts(DuTrans* obj);

// Empties the weights and clears FACE_SELECTED on every face, hidden ones included.
void DeselectVertsAndFaces(DuTrans* obj);
// Sets the weights to one per vertex of the vertex array: 1.0, then 0 for every corner of a
// visible face without FACE_SELECTED. A vertex keeps 1.0 only when every visible face around it is
// selected (or none uses it).
void SelectVertsFromFaces(DuTrans* obj);
// When no face is selected, selects every visible face that carries ANY_VERT_SELECTED.
void SelectFacesFromVerts(DuTrans* obj);

// The undo record of the "Vertex Selection" channel (VertSelUndo.h).
ObjUndo* CreateVertSelUndo(SceneHost* host, bool animate);

} // namespace zel
