#pragma once
// ObjActionRecorderImpl: the undoable recording of the fine-grained edits of one object. Each
// recording member performs its edit on the object at once and records an action that can take it
// back and do it again; Undo runs the actions from last to first, Redo from first to last. The mesh
// model's operations and the aggregates record their own actions through the ObjActionRecorder
// interface (AddAction, CreateAction).
//
// State: `done` is true while the recorded edits are in effect (so at construction); Undo and Redo
// do nothing in the wrong state. Recording appends without looking at `done`: record only while
// done. With `recording` false (set directly by the user) the members still edit the object and
// AddAction keeps nothing; CreateAction records anyway.
//
// Follow-ups after Undo and Redo, by the channels of the actions recorded:
//   OBJ_GEOMETRY        the object's cached box is marked stale (bboxValid := false)
//   OBJ_TOPOLOGY        DuTrans::TopologyChanged(null)
//   "Vertex Selection"  SelChanged of the object's VertSel
//
// Ownership: the actions live in the recorder's serial allocator. Flush and the destructor destroy
// them without calling Dispose: vertices and faces that a recording holds out of the mesh (new ones
// of an undone recording, expunged ones of a done one) stay with the object's pools until the
// object dies. A holder that drops a recording while the object lives calls DisposeActions first,
// which gives those records back to the pools. Nested records (AddUndo) are held by reference.
//
// Indices given to the value members must be an existing entry, the current count or -1 (both
// append); any other index changes nothing and records nothing. Before Init the members that edit
// the object do nothing (AddNewVert and AddNewFace answer null). One thread; no lock.

#include "framework/ObjChannels.h"
#include "platform/core/MemMgr.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/ObjActionRecorder.h"

#include <cstdint>

namespace zel {

class DuTrans;
struct DuVert;
struct DuFace;
struct DuEFace;
class ObjUndo;

// An action that holds mesh records out of the mesh in one of its states: Dispose gives them back to
// the object's pools, by the recording's done state.
class DisposableObjAction : public ObjAction {
public:
    virtual void Dispose(DuTrans* obj, bool done) = 0;
};

class ObjActionRecorderImpl final : public ObjActionRecorder {
public:
    static constexpr int kArenaBlockSize = 1024;

    ObjActionRecorderImpl();
    ~ObjActionRecorderImpl() override;
    ObjActionRecorderImpl(const ObjActionRecorderImpl&) = delete;
    ObjActionRecorderImpl& operator=(const ObjActionRecorderImpl&) = delete;

    // The object whose edits are recorded.
    void Init(DuTrans* obj) { obj_ = obj; }
    DuTrans* GetObj() const { return obj_; }

    // ---- ObjActionRecorder
    void AddAction(ObjAction& action) override;
    void* CreateAction(const CtorInfo& info) override;

    // ---- the recording as a whole
    void Undo();
    void Redo();
    // Destroys every action (no Dispose): back to the state of a new recorder, obj and recording kept.
    void Flush();
    // Dispose(obj, done) on every action that holds mesh records, then Flush. Call it only while the
    // object lives.
    void DisposeActions();
    // The OR of the channels of the actions recorded. An action made by CreateAction gets its
    // channel only when its maker fills it, so those are read again before the mask is used.
    ObjMask GetChannels() const;
    // The allocator, the action list (4 bytes per entry) and every action's own memory.
    void AddMemUsage(double& used, double& allocated, double& blocks) const;
    bool DoneQ() const { return done_; }
    int NumActions() const { return actions_.Count(); }
    ObjAction* GetAction(int i) const { return actions_[i]; }
    const SerialAlloc& GetArena() const { return arena_; }

    // ---- value members: index i an entry (set; the old value is kept) or the count / -1 (append)
    void AddOrSetTxtCoord(int i, const FPoint& v);     // texture coordinates, OBJ_TEXTURE_COORDS
    void AddOrSetSmoothID(int i, int v);               // smoothing id per face, OBJ_NORMALS
    void AddOrSetMatID(int i, int v);                  // part index per face, OBJ_MATERIALS
    void AddOrSetTxtCoordIdx(int i, const IVector& v); // tc index triple per face, OBJ_TEXTURE_COORDS
    void AddOrSetNormIdx(int i, const IVector& v);     // normal index triple per face, OBJ_NORMALS
    void AddOrSetFColor(int i, const FVector& v);      // colour per face, OBJ_COLORS
    void AddOrSetColor(int i, const FVector& v);       // colour per vertex, OBJ_COLORS
    void AddOrSetCoord(int i, const FVector& v);       // vertex position, OBJ_GEOMETRY
    void AddOrSetWeight(int i, float v);               // validated selection weight, "Vertex Selection"
    // Appends a weight without validating the weights ("Vertex Selection").
    void AddWeight(float w);

    // ---- structural members (OBJ_TOPOLOGY)
    // A new vertex (face) linked at the head of its list (DuTriang::AddNewVert / AddNewFace). Undo
    // also narrows the id span again when the addition widened it.
    DuVert* AddNewVert(int flags, int id);
    DuFace* AddNewFace(int flags, int id);
    // The corner edits of MeshTopology.h, recorded with their inverses.
    void ReplaceCorner(DuEFace* a, DuEFace* b, DuEFace* c);
    void ReplaceCorner(DuEFace* a, DuEFace* b);
    void InsertAfter(DuEFace* a, DuEFace* b);
    void InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c);
    void InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c, DuEFace* d);
    // Unlinks every face carrying a bit of `flags` and clears those bits on it; undo links the faces
    // back at their places. Not recording: DuTriang::ExpungeFaces(flags, 1, null, null).
    void ExpungeFaces(int flags);
    // Moves the history to `pos`; records {old, new} (OBJ_TOPOLOGY | OBJ_RESOLUTION) when it moved.
    void SetPos(int pos);
    // Records a nested undo record (null ignored): redo and undo call its Redo(false) / Undo(false).
    void AddUndo(ObjUndo* u);

    // While false, the members edit the object without recording (AddAction keeps nothing).
    bool recording = true;

private:
    void FollowUps();
    void DestroyAll();

    SerialAlloc arena_;
    TAry<ObjAction*> actions_;
    bool done_ = true;
    DuTrans* obj_ = nullptr;
    mutable ObjMask channels_;
    mutable bool refreshChannels_ = false; // an action was made in place since the mask was read
};

} // namespace zel
