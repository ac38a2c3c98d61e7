/*
 * Lets a tool work on copies of scene objects while the originals are out of the scene. Run
 * attaches the tool and borrows the objects, leaving the copies in coll, where drawing, picking
 * and bounds read them. StopRunning then puts either the copies or the originals into the scene.
 * Meanwhile the originals are held by the undo object, or by keptOriginals_ when there is none,
 * and every exit path has to settle whichever is in use. The one-shot variant passes each copy to
 * a per-object method and removes those it drops.
 */
#include "framework/CollTool.h"

#include "framework/DeleteObjs.h"
#include "framework/DrawOpts.h"
#include "framework/ObjChannels.h"
#include "framework/QWaitCursor.h"
#include "framework/SceneHost.h"
#include "framework/Shell.h"
#include "framework/ToolRunEvent.h"
#include "framework/VirtPicker.h"
#include "framework/VtFlagScope.h"
#include "meshedit/BoundsInfo.h"
#include "platform/core/ErrorX.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/geom/Matrix.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "undo/ObjUndo.h"
#include "undo/UndoRegistry.h"

namespace zel {

namespace {

constexpr int kBoxCorners = 8;

// Corner i of a box: x from the maximum when bit 0 is set, y by bit 1, z by bit 2.
FVector Corner(const TVBBox<float>& box, int i) {
    // Corner 5, binary 101, takes the maximum x, the minimum y and the maximum z.
    return FVector(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                   i & 4 ? box.max.z : box.min.z);
}

} // namespace

CollTool::CollTool() : ctFlags_(CT_DEFAULT) {
    SetVtFlag(VT_ONE_SHOT, true);
}

CollTool::~CollTool() {
    undo_ = nullptr;
    coll.Flush();
    // Returned originals belong to the scene again, so the list is emptied without deleting;
    // DeleteAll then frees only originals that had no host to go back to.
    if (!keptOriginals_.EmptyQ() && GetHost()) {
        GetHost()->ReplaceSceneObjs(aryptr<DuTrans*>(), keptOriginals_.View());
        keptOriginals_.Empty();
    }
    keptOriginals_.DeleteAll();
}

void* CollTool::CastTo(const GUID& iid) {
    if (void* p = VirtTool::CastTo(iid)) return p;
    return iid == IID_CollTool ? this : nullptr;
}

DuTrans* CollTool::DupTrans(DuTrans* obj) {
    // The qualification is needed because this method's own name hides the class.
    zel::DupTrans copier;
    const unsigned leaveOut = ctFlags_.AnyQ(CT_NO_HISTORY) ? PROP_HISTORY : 0u;
    return copier.DoCopy(obj, QFlags<_PropMaskEnum, unsigned>(leaveOut));
}

// Both CanRun and BorrowObjects ask this, so an override must give the same answer for the same
// object or the tool may start with nothing borrowed.
bool CollTool::ShouldBorrowObj(SceneHost*, DuTrans* obj) {
    return obj && obj->selected != 0;
}

void CollTool::OnAttachHost() {
    if (ctFlags_.AnyQ(CT_DECORATION)) GetHost()->AddDecoration(this);
    OnAttachChange(true);
}

void CollTool::OnDetachHost() {
    // Tests the same flag as OnAttachHost: it must not change while the tool is attached, or
    // adding and removing no longer match.
    if (ctFlags_.AnyQ(CT_DECORATION)) GetHost()->RemoveDecoration(this);
    OnAttachChange(false);
}

void CollTool::Run(SceneHost* host) {
    if (!host || AttachedQ() || GetVtFlags().AnyQ(VT_RUNNING)) return;
    if (host->BusyQ()) return;
    VtFlagScope running(*this, VT_RUNNING);
    host->PrepareChannels(OBJ_REPLACE);
    // Has to come before SetHost, since CanRun refuses an attached tool.
    if (!CanRun(host)) return;
    ToolRunEvent event(host, this);
    GetEventDispatcher().SendFrom(GetShell()->GetEventSource(), event);
    SetHost(host);
    if (!AttachedQ()) return;
    try {
        BorrowObjects();
    } catch (...) {
        // Detaches again, so that a failed borrowing does not leave the tool attached without
        // objects.
        SetHost(nullptr);
        throw;
    }
    QWaitCursor wait;
    TryInitTool();
}

void CollTool::BorrowObjects() {
    SceneHost* host = GetHost();
    if (!host) return;
    TAry<DuTrans*> all;
    host->GetObjs(all, false, OBJ_REPLACE);
    coll.objs.Empty(); // a collection left from before holds nothing of ours here
    for (DuTrans* obj : all)
        if (ShouldBorrowObj(host, obj)) coll.Add(obj);
    // Made while the originals are still in the scene, before the replacement below takes them
    // out.
    undo_ = CreateSmartUndo(host, aryptr<DuTrans*>(coll.objs), OBJ_REPLACE);
    // A separate list, because the loop below overwrites coll.objs entry by entry with the copies.
    const TAry<DuTrans*> originals(coll.objs);
    host->ReplaceSceneObjs(aryptr<DuTrans*>(coll.objs), aryptr<DuTrans*>());
    // Entries below this index are copies, the rest still originals. If the third of five fails,
    // it is 2, and ReturnBorrowed deletes just the first two.
    int made = 0;
    try {
        for (; made < coll.Count(); ++made) {
            DuTrans* obj = coll.objs[made];
            obj->Invariant(true);
            coll.objs[made] = DupTrans(obj);
        }
        if (ctFlags_.AnyQ(CT_OWN_TEXTURES)) {
            // One map serves all the copies, so a texture shared by several objects can be
            // recognised.
            IntMap<TxtInfo*> copies; // texture of the borrowed objects -> its copy
            for (DuTrans* copy : coll.objs)
                CopyTextures(copy, &copies);
        }
    } catch (...) {
        ReturnBorrowed(made, originals);
        throw;
    }
    // Without an undo object nothing else holds the originals, so the tool keeps them until
    // StopRunning or the destructor.
    if (!undo_)
        for (DuTrans* obj : originals)
            keptOriginals_.Add(obj);
}

// Takes the originals as an argument because keptOriginals_ is not yet filled when borrowing
// fails.
void CollTool::ReturnBorrowed(int copiesMade, const TAry<DuTrans*>& originals) {
    for (int i = 0; i < copiesMade && i < coll.Count(); ++i)
        delete coll.objs[i];
    coll.objs.Empty();
    if (undo_) {
        undo_->Undo(true);
        undo_ = nullptr;
    } else if (SceneHost* host = GetHost()) {
        TAry<DuTrans*> back(originals);
        host->ReplaceSceneObjs(aryptr<DuTrans*>(), aryptr<DuTrans*>(back));
    }
}

void CollTool::StopRunning(bool keep) {
    if (GetVtFlags().AnyQ(VT_IN_SET_HOST) || !AttachedQ()) return;
    SceneHost* host = GetHost();
    if (keep) {
        OnStopKeep();
        // Leaves the result selected, so the default ShouldBorrowObj accepts it for the next tool.
        for (DuTrans* copy : coll.objs)
            copy->selected = 1;
        for (DuTrans* copy : coll.objs) {
            copy->FixArrays(false);
            copy->FixHistory(false);
        }
        FixBadParts(aryptr<DuTrans* const>(coll.objs.Items(), coll.Count()), false);
        // Runs before the replacement, so that objects it removes from the list never reach the
        // scene.
        DeleteBadObjs(coll.objs, false);
        if (host) host->ReplaceSceneObjs(aryptr<DuTrans*>(), aryptr<DuTrans*>(coll.objs));
        coll.objs.Empty(); // the scene owns the copies now
        if (undo_) {
            // Filed only after the copies are in the scene and the list has let go of them.
            temp_refptr<ObjUndo> filed = undo_->AddIt(true, GetCmdID());
            (void)filed; // the undo host holds its own reference
            undo_ = nullptr;
        }
        keptOriginals_.DeleteAll();
    } else {
        OnStopCancel();
        // The copies go first, then the originals return by one of the two routes below.
        coll.Flush();
        if (undo_) {
            undo_->Undo(true);
            undo_ = nullptr;
        } else if (!keptOriginals_.EmptyQ() && host) {
            host->ReplaceSceneObjs(aryptr<DuTrans*>(), keptOriginals_.View());
            keptOriginals_.Empty();
        }
    }
    VirtTool::StopRunning(keep);
}

bool CollTool::CanRun(SceneHost* host) {
    if (AttachedQ() || !host) return false;
    TAry<DuTrans*> objs;
    host->GetObjs(objs, false, OBJ_NONE);
    // Stops at the first object that would be borrowed.
    for (DuTrans* obj : objs)
        if (ShouldBorrowObj(host, obj)) return true;
    return false;
}

void CollTool::ObjsChanged() {
    if (SceneHost* host = GetHost()) host->DecorationChanged(this, OBJ_OBJECT_EXTENTS);
}

// The copies are not in the scene while the tool runs, so they must be offered for picking here.
void CollTool::UpdatePicker(VirtPicker* picker) {
    if (!picker) return;
    for (DuTrans* copy : coll.objs)
        picker->AddObject(copy);
}

void CollTool::UpdateBounds(BoundsInfo& bounds) {
    for (DuTrans* copy : coll.objs) {
        const TVBBox<float>& box = copy->GetBBox();
        ViewMat m;
        m.Set(copy->GetTransform());
        // All eight corners are needed once the transform rotates. A flat 2 by 1 box at the origin
        // turned 45 degrees about z reaches x from -0.71 to 1.41, but its minimum and maximum
        // corners alone give 0 to 0.71.
        for (int i = 0; i < kBoxCorners; ++i)
            bounds.box[0].Add(m.Apply(Corner(box, i)));
    }
}

void CollTool::Draw(DrawOpts& opts) {
    SceneHost* host = GetHost();
    if (!host) return;
    for (DuTrans* copy : coll.objs) {
        // A fresh copy of the options for each object keeps one object's settings from reaching
        // the next.
        DrawTransOpts one(opts);
        one.Init(copy);
        host->DrawTrans(one);
    }
}

OneShotCollTool::OneShotCollTool() = default;

OneShotCollTool::CTResult OneShotCollTool::DoWork(DuTrans*) {
    return CT_KEEP;
}

void OneShotCollTool::DoWork() {
    bool dropped = false;
    for (int i = 0; i < coll.Count(); ++i) {
        DuTrans* copy = coll.objs[i];
        // -1 means the position was not touched. With fullRes, an object at position 400 of 1000
        // is worked on at 1000 and then set back to 400; one without a history uses 0 both times.
        int pos = -1;
        if (fullRes) {
            VirtHistory* h = copy->GetHistory();
            pos = h ? copy->GetPos() : 0;
            copy->SetPos(h ? h->GetMaxPos() : 0);
        }
        CTResult result;
        try {
            result = DoWork(copy);
        } catch (const ErrorX&) {
            // An ErrorX costs this one object, and the loop goes on; other exceptions leave the
            // method.
            result = CT_DROP;
        }
        if (result == CT_DROP) {
            delete copy;
            // The slot is cleared and not removed, so the indexes hold during the loop. A dropped
            // object has no copy left for StopRunning to put into the scene.
            coll.objs[i] = nullptr;
            dropped = true;
        } else if (pos != -1) {
            copy->SetPos(pos);
        }
    }
    if (!dropped) return;
    // Closes the gaps in order: a, null, c becomes a, c with a count of 2. The write index never
    // passes the read index, so no unread entry is lost.
    int kept = 0;
    for (int i = 0; i < coll.Count(); ++i)
        if (coll.objs[i]) coll.objs[kept++] = coll.objs[i];
    coll.objs.SetCount(kept);
}

} // namespace zel
