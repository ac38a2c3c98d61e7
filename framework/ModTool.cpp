/*
 * Carries a modifying tool from Run to StopRunning, with the undo record, the object list and the
 * token as the state both ends share. Run gathers the objects, captures them for undo and only
 * then starts the work. A tool still attached afterwards registers as a listener, and OnChange
 * then refills the list and extends the record. StopRunning files or reverts the record and clears
 * all three; OnMakeChannelsAvailable calls it with keep when the channels asked for conflict with
 * the tool's own.
 */
#include "framework/ModTool.h"

#include "framework/HostRegistries.h"
#include "framework/OrvExe.h"
#include "framework/RunTool.h"
#include "framework/SceneHost.h"
#include "framework/Shell.h"
#include "framework/ToolRunEvent.h"
#include "framework/TxtHost.h"
#include "framework/VtFlagScope.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "undo/IUndoHost.h"
#include "undo/ObjUndo.h"
#include "undo/ReplaceObjs.h"
#include "undo/UndoRegistry.h"

using namespace zel;

namespace {

// The wait cursor around the tool's start, lowered whatever leaves the scope.
class WaitScope {
public:
    explicit WaitScope(bool raise) : raised_(raise) {
        if (raised_) GetOrvExe()->WaitCursor(+1);
    }
    ~WaitScope() {
        if (raised_) GetOrvExe()->WaitCursor(-1);
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    // Fixed at construction, so the lowering matches the raising even if the tool's flags change
    // while it works.
    const bool raised_;
};

const ObjMask kTextureData =
    OBJ_TEXTURE_COORDS | OBJ_TEXTURE_PARAMS | OBJ_TEXTURE_PIXELS | OBJ_TEXTURE_POINTERS;

} // namespace

ModTool::ModTool() = default;

ModTool::~ModTool() {
    undo = nullptr;
    objects.Free();
    token = nullptr;
}

void* ModTool::CastTo(const GUID& iid) {
    if (void* p = VirtTool::CastTo(iid)) return p;
    // The pointer is the address of the ModTool object, so a caller must turn the void pointer
    // back into ModTool, not into the listener base.
    return iid == IID_ModTool ? this : nullptr;
}

void ModTool::InitChannels(ObjMask mod, ObjMask lis) {
    modChannels = mod;
    lisChannels = lis;
    // The flag is only raised here: a second call without OBJ_GEOMETRY leaves it set.
    if (mod.AnyQ(OBJ_GEOMETRY)) SetMtFlag(MT_GEOMETRY, true);
}

bool ModTool::ShouldModifyObj(SceneHost*, DuTrans* obj) {
    return obj && obj->selected != 0;
}

void ModTool::DoWork(DuTrans*) {}

void ModTool::GatherScene(SceneHost* host, TAry<DuTrans*>& out) {
    host->GetObjs(out, false, OBJ_NONE);
    if (MtFlagQ(MT_TXT_HOST_OBJ))
        if (ITxtHost* txt = host->GetTxtHost())
            if (DuTrans* obj = txt->GetTxtObject()) out.Add(obj);
}

void ModTool::Run(SceneHost* host) {
    if (GetVtFlags().AnyQ(VT_RUNNING)) return;
    if (host && host->BusyQ()) return;
    VtFlagScope running(*this, VT_RUNNING);
    if (AttachedQ() || !host) return;
    host->MakeChannelsAvailable(GetModChannels(), nullptr);
    if (!CanRun(host)) return;
    ToolRunEvent event(host, this);
    GetEventDispatcher().SendFrom(GetShell()->GetEventSource(), event);
    SetHost(host);
    if (!AttachedQ()) return;
    GetObjectsToModify();

    bool ok;
    {
        WaitScope wait(!GetVtFlags().AnyQ(VT_NO_WAIT_CURSOR));
        // The old state has to be captured before TryInitTool, since the work changes these
        // objects in place.
        if (SmartUndoQ()) undo = CreateSmartUndo(host, aryptr<DuTrans*>(objects), modChannels);
        ok = TryInitTool();
    }
    if (!ok) {
        undo = nullptr;
        return;
    }
    // A one-shot tool has stopped by now and has no host, so it must not be registered as a
    // listener or get a token.
    if (!GetHost()) return;
    host->AddChangeListener(this);
    host->OnToolAttached(this);
    if (InvocationUndoQ()) {
        token = host->GetUndoHost()->NewToken();
        refptr<IUndoInfo> invocation = CreateInvocationUndo(this);
        if (token) token->AddUndo(invocation.get(), GetCmdID());
    }
}

void ModTool::StopRunning(bool keep) {
    if (GetVtFlags().AnyQ(VT_IN_SET_HOST) || !AttachedQ()) return;
    refptr<VirtTool> self(this); // the host may drop its own reference during the stop
    SceneHost* host = GetHost();
    // Listening ends first, so that notices raised by the hooks or by undoing do not reach
    // OnChange and refill the list of a stopping tool.
    if (host) host->RemoveChangeListener(this);
    if (keep) {
        OnStopKeep();
        token = nullptr;
        if (undo) undo->AddIt(true, GetCmdID());
    } else {
        OnStopCancel();
        if (undo) undo->Undo(true);
        token = nullptr;
    }
    undo = nullptr;
    objects.Empty();
    VirtTool::StopRunning(keep);
}

bool ModTool::CanRun(SceneHost* host) {
    // An attached tool must leave here, because the scan below uses its object list as scratch
    // space and empties it.
    if (AttachedQ()) return true;
    if (!host) return false;
    objects.Empty();
    GatherScene(host, objects);
    bool any = false;
    for (int i = 0; i < objects.Count() && !any; ++i)
        any = ShouldModifyObj(host, objects[i]);
    objects.Empty();
    return any;
}

void ModTool::GetObjectsToModify() {
    SceneHost* host = GetHost();
    SetMtFlag(MT_GATHERING, true);
    objects.Empty();
    if (host) {
        bool go = true;
        if (MtFlagQ(MT_GEOMETRY) || MtFlagQ(MT_TXT_COORDS_PER_PART)) {
            // Deleting histories replaces objects, which a tool that follows replacements must not
            // do to itself.
            if (lisChannels.AnyQ(OBJ_REPLACE)) {
                go = false;
            } else {
                host->MakeChannelsAvailable(OBJ_REPLACE, this);
                DeleteHistories(host, true);
            }
        }
        if (go) {
            if (MtFlagQ(MT_TXT_COORDS_PER_PART)) MakeTxtCoordsPerPart(host, true);
            TAry<DuTrans*> all;
            // Gathered only now because deleting histories may have replaced objects; pointers
            // taken earlier could be stale.
            GatherScene(host, all);
            objects.Reserve(all.Count());
            for (DuTrans* obj : all)
                if (ShouldModifyObj(host, obj)) objects.Add(obj);
        }
    }
    SetMtFlag(MT_GATHERING, false);
}

void ModTool::OnChange(ChangeInfo& info) {
    bool react;
    // Replacement takes precedence: a notice with both OBJ_REPLACE and OBJ_SELECT is ignored by a
    // tool that listens to OBJ_SELECT alone.
    if (info.channels.AnyQ(OBJ_REPLACE))
        react = lisChannels.AnyQ(OBJ_REPLACE);
    else
        react = info.channels.AnyQ(OBJ_SELECT) && lisChannels.AnyQ(OBJ_SELECT);
    SceneHost* host = GetHost();
    if (!react || !host) return;
    host->RemoveChangeListener(this);
    GetObjectsToModify();
    // Objects gathered anew join the record with their present state; those it holds already are
    // not captured again.
    if (undo) undo->AddObjs(objects.Items(), objects.Count());
    host->AddChangeListener(this);
}

void ModTool::OnMakeChannelsAvailable(ObjMask mask) {
    if (mask.AnyQ(modChannels)) {
        StopRunning(true);
        return;
    }
    const ObjMask asked = mask & (OBJ_REPLACE | OBJ_SELECT);
    // One listened channel is enough: asked for both, a tool listening to OBJ_SELECT alone passes
    // this test; asked for OBJ_REPLACE alone, it stops.
    if (asked.AnyQ(OBJ_REPLACE | OBJ_SELECT) && !lisChannels.AnyQ(asked)) {
        StopRunning(true);
        return;
    }
    if (mask.AnyQ(OBJ_TEXTURE_SELECT) && modChannels.AnyQ(kTextureData) &&
        !lisChannels.AnyQ(OBJ_TEXTURE_SELECT))
        StopRunning(true);
}

void ModTool::ObjsChanged() {
    if (SceneHost* host = GetHost()) host->NotifyObjsChanged(aryptr<DuTrans*>(objects), modChannels);
}

void ModTool::AddLocalUndo(IUndoInfo* record, int id) {
    if (token) token->AddUndo(record, id);
}

OneShotModTool::OneShotModTool() {
    SetVtFlag(VT_ONE_SHOT, true);
}

void OneShotModTool::DoWork() {
    // Count is read on each step, so a DoWork that stops the tool, which empties the list, ends
    // the loop.
    for (int i = 0; i < objects.Count(); ++i)
        DoWork(objects[i]);
}
