#pragma once
// `ContourThreadUndo`: the undo record of a kept contour operation. Per object it holds the
// recorder (owned) that recorded every edit of that object during the operation (the cut, the
// deleted progressive history, the selection changes); undoing or redoing the record undoes or
// redoes the recorders in object order, and the base tells the host.
//
// Filled by the contour worker (Append per object, then done = true through MarkDone). Removing
// unchanged objects never drops one (every recorder counts as a change). Destroying the record gives
// the recorded mesh records back to the pools (DisposeActions) and destroys the recorders, so the
// objects must outlive the record. Counting is not atomic: one thread (the host's).

#include "platform/core/RefObj.h"
#include "undo/ObjActionRecorderImpl.h"
#include "undo/ObjKeyedUndo.h"

namespace zel {

class ContourThreadUndo final : public ObjKeyedUndo<ObjActionRecorderImpl*>, public WithCastTo {
public:
    explicit ContourThreadUndo(SceneHost* sceneHost) : ObjKeyedUndo(sceneHost) {}

    // Appends `obj` with its recorder (taken over; not null).
    void Append(DuTrans* obj, ObjActionRecorderImpl* rec);
    // The changes are in place.
    void MarkDone() { done = true; }

    void AddMemUsage(double& used, double& allocated, double& blocks) override;
    ObjMask GetChannels() override;
    void NoAnimation() override {}

    void Get(DuTrans*, ObjActionRecorderImpl**) override {}
    void Set(DuTrans*, ObjActionRecorderImpl* const* v) override;
    void Swap(DuTrans*, ObjActionRecorderImpl** v, bool undoing) override;
    bool Differs(DuTrans*, ObjActionRecorderImpl* const*) override { return true; }

    void* CastTo(const GUID&) override { return nullptr; }

private:
    ~ContourThreadUndo() override;
};

} // namespace zel
