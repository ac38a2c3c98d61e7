#pragma once
// ManyObjUndoes: one ObjUndo made of several ObjUndo records over one object list (the record that
// smart undo builds when a request needs more than one channel record).
//
// The children are ObjUndo records of the same scene host. The composite gives them its objects,
// runs them without notices (Redo, Restore: in order; Undo: in reverse order) and announces once for
// all of them: PrepareChannels with the union of their channels before, NotifyObjsChanged with its
// objects and that union without OBJ_REPLACE after. Its secondary interface answers IID_ManyObjUndoes
// with the composite itself.

#include "platform/core/RefCounted.h"
#include "platform/core/TAry.h"
#include "undo/ObjUndo.h"

namespace zel {

// {A936CCF8-8A1D-47A7-ACB2-CB7D3BD4863A}
extern GUID const IID_ManyObjUndoes;

class ManyObjUndoes : public ObjUndo {
public:
    using ObjUndo::ObjUndo;
    // Appends a child with a new reference; null is ignored. Children are added before AddObjs.
    virtual void Add(ObjUndo* rec) = 0;

protected:
    ~ManyObjUndoes() override = default;
};

class ManyObjUndoesImpl final : public RefCounted<ManyObjUndoes> {
public:
    explicit ManyObjUndoesImpl(SceneHost* sceneHost) : RefCounted<ManyObjUndoes>(sceneHost) {}

    using ObjUndo::Redo;
    using ObjUndo::Undo;

    void AddMemUsage(double& used, double& allocated, double& blocks) override;
    void Undo(bool notify) override;
    void Redo(bool notify) override;
    void Restore(bool notify) override;
    // Prunes every child in place; the result is null with no child left, the lone child when one is
    // left, otherwise the composite (each a new reference).
    temp_refptr<ObjUndo> RemoveUnchanged() override;
    // A new composite of the children's Simplify results (nulls dropped), collapsed the same way;
    // this composite is not changed.
    temp_refptr<ObjUndo> Simplify() override;
    ObjMask GetChannels() override;
    void NoAnimation() override;
    // Appends the objects it does not hold yet, then gives every child the whole object list.
    void AddObjs(DuTrans** objs, int count) override;
    void NotifyHost() override;
    void Add(ObjUndo* rec) override;
    void* CastTo(const GUID& iid) override;

    // The children in the order they were added, and the object list.
    const RefTAry<ObjUndo>& GetChildren() const { return children; }
    aryptr<DuTrans*> GetObjs() const;

private:
    ~ManyObjUndoesImpl() override = default;

    RefTAry<ObjUndo> children;
    TAry<DuTrans*> objects;
};

// A new empty composite for `host` (may be null), with one reference for the caller.
temp_refptr<ManyObjUndoes> CreateManyObjUndoes(SceneHost* host);

} // namespace zel
