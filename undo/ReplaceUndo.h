#pragma once
// Two built-in records that save no value per object.
//
// ObjReplaceUndo (OBJ_REPLACE) takes back and puts back a change of the scene's object set. Made,
// it notes every object of the scene; finalised (by RemoveUnchanged, through AddIt, or by a first
// Undo) it notes them again and keeps only the objects that left (`before`) and those that came
// (`after`). Undo and Redo then swap the two groups through the scene host's ReplaceSceneObjs.
// Ownership: the record owns the group that is out of the scene (`before` while done, `after`
// while undone) and deletes it when it is destroyed; a record never finalised owns nothing.
// A Redo before the record was finalised does nothing: it must not take the scene out.
//
// FitToScreenUndo ("Fit To Screen" channel) carries no state: Undo and Redo with notify tell the
// scene host that the channel changed (NotifyChannelsChanged); it is never pruned.
//
// Creators: a new record for `host` (may be null), reference count 0.

#include "platform/core/RefCounted.h"
#include "platform/core/TAry.h"
#include "undo/ObjUndo.h"

namespace zel {

class ObjReplaceUndo final : public RefCounted<ObjUndo> {
public:
    explicit ObjReplaceUndo(SceneHost* sceneHost);

    using ObjUndo::Redo;
    using ObjUndo::Undo;

    // The two pointer arrays, then every object the record owns at present.
    void AddMemUsage(double& used, double& allocated, double& blocks) override;
    // Finalises first when needed; then, when done, gives the `before` objects back to the scene
    // and takes the `after` objects out (PrepareChannels(OBJ_REPLACE) first when notify).
    void Undo(bool notify) override;
    // When undone, takes the `before` objects out again and puts the `after` objects back.
    void Redo(bool notify) override;
    // Undo(notify) when done; otherwise nothing.
    void Restore(bool notify) override;
    // Finalises on the first call; null when nothing left or came, otherwise a new reference.
    temp_refptr<ObjUndo> RemoveUnchanged() override;
    ObjMask GetChannels() override { return OBJ_NONE; }
    // Nothing: the record covers the whole scene.
    void AddObjs(DuTrans** objs, int count) override;
    // Nothing: the scene change is announced by ReplaceSceneObjs itself.
    void NotifyHost() override;
    // The empty mask; the record only answers it.
    virtual ObjMask ExtraChannels() { return OBJ_NONE; }

    // For tests and callers that inspect a finalised record.
    aryptr<DuTrans* const> GetBefore() const { return before.View(); }
    aryptr<DuTrans* const> GetAfter() const { return after.View(); }
    bool DoneQ() const { return done; }
    bool FinalizedQ() const { return finalized; }

private:
    ~ObjReplaceUndo() override;
    // Takes `out` out of the scene and puts `in` into it, then flushes the renderer data of the
    // textures only `out` uses.
    void Exchange(TAry<DuTrans*>& out, TAry<DuTrans*>& in, bool notify);

    TAry<DuTrans*> before;
    TAry<DuTrans*> after;
    bool done = false;
    bool finalized = false;
};

class FitToScreenUndo final : public RefCounted<ObjUndo> {
public:
    using RefCounted<ObjUndo>::RefCounted;

    using ObjUndo::Redo;
    using ObjUndo::Undo;

    void AddMemUsage(double&, double&, double&) override {}
    void Undo(bool notify) override;
    void Redo(bool notify) override;
    void Restore(bool notify) override { Undo(notify); }
    temp_refptr<ObjUndo> RemoveUnchanged() override { return temp_refptr<ObjUndo>(this); }
    ObjMask GetChannels() override;
    void AddObjs(DuTrans**, int) override {}
    // NotifyChannelsChanged(null, the "Fit To Screen" channel) of the host, when there is one.
    void NotifyHost() override;
};

ObjUndo* CreateObjReplaceUndo(SceneHost* host);
ObjUndo* CreateFitToScreenUndo(SceneHost* host);

} // namespace zel
