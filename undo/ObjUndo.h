#pragma once
// ObjUndo: the undo record for a list of scene objects and a set of object channels.
//
// When it is made (AddObjs) it captures, per object, the state of its channels; the caller then changes
// the objects; Undo and Redo exchange the captured state with the objects' state. Tools get their
// ObjUndo from smart undo and hand it on with AddIt when they finish, or take the change back with
// Undo(true) when they are cancelled.
//
// What the scene host hears: with `notify` true and a non-null host, PrepareChannels(GetChannels())
// before the objects change in Undo, Redo or Restore, and NotifyObjsChanged(objects, GetChannels())
// after it (NotifyHost). A composite passes false to its children and announces once for all.
//
// The record does not own its objects (DuTrans): they must outlive it, or be removed from the scene
// only through a record that keeps them (the Replace channel). A record never calls back into the
// undo host except through AddIt.

#include "framework/ObjChannels.h"
#include "platform/core/RefPtr.h"
#include "undo/IUndoInfo.h"

namespace zel {

class DuTrans;
class SceneHost;

class ObjUndo : public IUndoInfo, public IUndoCast {
public:
    // `host` may be null: the record then changes objects but never notifies, and AddIt files nothing.
    explicit ObjUndo(SceneHost* sceneHost) : host(sceneHost) {}

    // IUndoInfo: the undo host's calls, which always notify.
    void Redo() override { Redo(true); }
    void Undo() override { Undo(true); }

    // Takes the change back; a record that is already undone does nothing (object-keyed records).
    virtual void Undo(bool notify) = 0;
    // Puts the change into effect again; a record that is already done does nothing (object-keyed).
    virtual void Redo(bool notify) = 0;
    // Writes the captured state into the objects without changing the record's direction.
    virtual void Restore(bool notify) = 0;
    // Drops the objects whose state did not change. Returns a new reference to what remains (this
    // record, or for a composite possibly one child), or null when nothing changed.
    virtual temp_refptr<ObjUndo> RemoveUnchanged() = 0;
    // The record to keep in the undo list: by default a new reference to this record; null when
    // nothing needs keeping.
    virtual temp_refptr<ObjUndo> Simplify();
    // The channels the record covers.
    virtual ObjMask GetChannels() = 0;
    // The scene host given at construction (may be null).
    virtual SceneHost* GetHost();
    // Asks the record to apply undo and redo at once instead of animating them; nothing by default.
    virtual void NoAnimation();
    // Adds objects and captures their present state. `objs` may be null when `count` is 0. An object
    // the record already holds is not captured a second time.
    virtual void AddObjs(DuTrans** objs, int count) = 0;
    // Tells the scene host (when there is one) that the record's objects changed in its channels.
    virtual void NotifyHost() = 0;
    // The one way a finished record reaches the undo list: prunes it (RemoveUnchanged), hands the
    // Simplify result to the host's undo host under `cmdId` (-1 for none), then with `notify` tells
    // the scene host once. Returns a new reference to the record filed, or null when nothing was
    // filed for lack of a change, of a host, or of anything to keep. The undo host holds its own
    // reference: the caller may drop the result.
    virtual temp_refptr<ObjUndo> AddIt(bool notify, int cmdId);

    // IUndoCast: plain records answer no interface id.
    void* CastTo(const GUID& iid) override;

protected:
    ~ObjUndo() override = default;

    SceneHost* host;
};

} // namespace zel
