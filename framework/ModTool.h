#pragma once
// ModTool: the base of commands that change scene objects in place, in a declared set of object
// channels, and leave exactly one undo record for their whole run. OneShotModTool applies one
// per-object operation to every gathered object and stops at once.
//
// A run (Run): the scene host makes the tool's channels available (other listeners holding them
// stop), the tool checks that it can run, sends the tool-run event and attaches; it gathers the
// objects to modify (ShouldModifyObj: by default the selected ones), captures their old state in a
// smart undo record over its channels, and runs its work (DoWork) with the wait cursor raised.
// A tool still attached afterwards follows the scene through its channel change listener and, with
// InvocationUndoQ, files an invocation record under an undo-host token (undoing it cancels the
// tool).
//
// The end (StopRunning): keep hands the record to the scene's undo host under the tool's command
// id (the record first drops the objects and channels that did not change, so a run that changed
// nothing leaves nothing); cancel undoes the record. Either way the tool ends idle, detached, and
// can run again. Another tool that asks for the channels this one changes stops it with keep.
//
// Following the scene: a change notice in OBJ_REPLACE (or else OBJ_SELECT) that the tool listens
// to re-gathers the objects; objects gathered anew are added to the undo record with their present
// state, so that every change the tool makes stays undoable.
//
// Counting: the final class supplies AddRef and Release (for both the tool and its listener face)
// and GetLisChannels. Its StopRunning is the tool's own, for both faces. Errors (ErrorX) raised by
// the work end the run with cancel and a warning (VirtTool::TryInitTool); the wait cursor is
// lowered on every exit. Host's thread only.

#include "framework/ChannelChangeListener.h"
#include "framework/ObjChannels.h"
#include "framework/VirtTool.h"
#include "platform/core/Guid.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"

namespace zel {
class DuTrans;
class ObjUndo;
class UndoHostToken;
} // namespace zel

// Flags of a modifying tool, set by the final class (MT_GEOMETRY also by InitChannels).
enum MTFlags : unsigned int {
    MT_TXT_HOST_OBJ = 1,        // the scene's texture-host object is offered after the scene's objects
    MT_GEOMETRY = 2,            // gathering first deletes the histories of the (selected) objects
    MT_TXT_COORDS_PER_PART = 4, // ... and also makes their texture coordinates per part
    MT_GATHERING = 8,           // set while GetObjectsToModify runs
};

// Interface id answered by ModTool::CastTo: {9B8FD9F0-319A-11D3-AC42-00104B98EC2B}.
inline constexpr zel::GUID IID_ModTool = zel::MakeGuid("{9B8FD9F0-319A-11D3-AC42-00104B98EC2B}");

class ModTool : public zel::VirtTool, public zel::ChannelChangeListener {
public:
    ModTool();
    // Releases the undo record and the token and frees the object list.
    ~ModTool() override;

    // VirtTool's operations, replaced (see the file comment). StopRunning also ends the listener.
    void Run(zel::SceneHost* host) override;
    void StopRunning(bool keep) override;
    // True while attached; otherwise whether ShouldModifyObj accepts one of the scene's objects.
    bool CanRun(zel::SceneHost* host) override;
    // VirtTool's answer, then this tool for IID_ModTool, else null.
    void* CastTo(const zel::GUID& iid) override;

    // --- the modifying tool's own operations
    // Whether a run files an invocation record under an undo-host token.
    virtual bool InvocationUndoQ() = 0;
    // Whether a run captures the objects in a smart undo record.
    virtual bool SmartUndoQ() = 0;
    // Fills the object list from the scene (see MTFlags for what comes first).
    virtual void GetObjectsToModify();
    // Whether to modify `obj` of `host`: by default, whether it is selected.
    virtual bool ShouldModifyObj(zel::SceneHost* host, zel::DuTrans* obj);
    // Hooks of the two ends, before the record is filed or undone; nothing by default.
    virtual void OnStopCancel() {}
    virtual void OnStopKeep() {}
    // The per-object work of OneShotModTool; nothing by default.
    virtual void DoWork(zel::DuTrans* obj);
    using zel::VirtTool::DoWork;

    // --- the listener face
    // The channels the tool changes.
    zel::ObjMask GetModChannels() override { return modChannels; }
    // Re-gathers on a notice of OBJ_REPLACE, or else of OBJ_SELECT, that the tool listens to.
    void OnChange(zel::ChangeInfo& info) override;
    // Stops (keep) when `mask` asks for a channel the tool changes, for OBJ_REPLACE or OBJ_SELECT
    // that it does not listen to, or for OBJ_TEXTURE_SELECT while it changes texture data without
    // listening to the texture selection.
    void OnMakeChannelsAvailable(zel::ObjMask mask) override;

    // Stores the channels the tool changes and those it listens to (only OBJ_REPLACE, OBJ_SELECT
    // and OBJ_TEXTURE_SELECT matter to the base); sets MT_GEOMETRY when `mod` has OBJ_GEOMETRY.
    void InitChannels(zel::ObjMask mod, zel::ObjMask lis);
    zel::ObjMask GetListenChannels() const { return lisChannels; }
    // Tells the scene host that the tool's objects changed in its channels.
    void ObjsChanged();
    // Files `record` under `id` with the tool's token; nothing without a token.
    void AddLocalUndo(zel::IUndoInfo* record, int id);

    void SetMtFlag(MTFlags flag, bool on) { mtFlags = on ? (mtFlags | flag) : (mtFlags & ~unsigned(flag)); }
    bool MtFlagQ(MTFlags flag) const { return (mtFlags & flag) != 0; }
    // The objects gathered for the run (borrowed; valid until the next gathering).
    zel::aryptr<zel::DuTrans* const> GetObjects() const { return objects.View(); }
    // The smart undo record of the current run, or null (no reference for the caller).
    zel::ObjUndo* GetUndoRecord() const { return undo.get(); }
    // The token held while the tool runs with an invocation record, or null.
    zel::UndoHostToken* GetToken() const { return token.get(); }

protected:
    // Checks nothing; kept for final classes that check their own state.
    void Invariant() {}

    unsigned int mtFlags = 0;
    zel::refptr<zel::UndoHostToken> token;
    zel::TAry<zel::DuTrans*> objects;
    zel::ObjMask modChannels;
    zel::ObjMask lisChannels;
    zel::refptr<zel::ObjUndo> undo;

private:
    // The scene's objects and, with MT_TXT_HOST_OBJ, the texture-host object.
    void GatherScene(zel::SceneHost* host, zel::TAry<zel::DuTrans*>& out);
};

// A modifying tool that stops once its work has run (VT_ONE_SHOT): the work applies
// DoWork(DuTrans*) to every gathered object, in order.
class OneShotModTool : public ModTool {
public:
    OneShotModTool();
    void DoWork() override;
    using ModTool::DoWork;
};
