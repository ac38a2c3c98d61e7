#pragma once
// CollTool: the base of borrowing tools, which work on copies of scene objects instead of the
// objects themselves. OneShotCollTool applies one per-object operation to every copy and may drop
// copies.
//
// A run (Run): the scene host prepares OBJ_REPLACE (tools holding it stop), the tool checks that it
// can run, sends the tool-run event and attaches; it borrows the chosen objects (ShouldBorrowObj:
// by default the selected ones) out of the scene under one smart undo record over OBJ_REPLACE and
// works on duplicates of them (DupTrans), with the wait cursor raised while it starts. While it
// runs, the copies are not in the scene: with CT_DECORATION the tool is registered with the scene
// host as a Decoration, through which the host draws, bounds and picks them.
//
// The end (StopRunning): keep repairs the copies (FixArrays, FixHistory, FixBadParts, then
// DeleteBadObjs drops empty and non-finite ones), selects them and puts them into the scene in
// place of the borrowed objects, and files the record under the tool's command id (one record,
// whose undo brings the borrowed objects back); cancel discards the copies and undoes the record, so
// the scene is as before and no record is filed. When no undo record could be made the tool keeps
// the borrowed objects itself: cancel puts them back, keep deletes them once the copies are in.
//
// A start that throws while borrowing puts the objects taken out back into the scene, detaches and
// lets the exception go on; the running guard is cleared on every exit. Errors raised by the work
// end the run with cancel and a warning (VirtTool::TryInitTool).
//
// Ownership: the copies belong to the tool until they enter the scene; the borrowed objects to the
// undo record (or, without one, to the tool) until cancel returns them. The final class supplies
// AddRef and Release, OnAttachChange, IsCheckedQ and the work. Host's thread only.

#include "framework/Decoration.h"
#include "framework/VirtTool.h"
#include "platform/core/Guid.h"
#include "platform/core/QFlags.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/MeshCopy.h"

namespace zel {

class ObjUndo;

// Interface id answered by CollTool::CastTo: {327223A0-F6ED-11D2-AC2E-00104B98EC2B}.
inline constexpr GUID IID_CollTool = MakeGuid("{327223A0-F6ED-11D2-AC2E-00104B98EC2B}");

class CollTool : public VirtTool, public Decoration {
public:
    enum CTFlagsEnum : unsigned int {
        CT_DEFAULT = 2,      // set by the constructor; nothing tests it
        CT_DECORATION = 4,   // the tool is the scene host's decoration while attached
        CT_OWN_TEXTURES = 8, // the copies get textures of their own (shared ones stay shared)
        CT_NO_HISTORY = 16,  // DupTrans leaves the progressive history out (property mask 1)
    };
    using CTFlags = QFlags<CTFlagsEnum, unsigned int>;

    // Flags CT_DEFAULT; VT_ONE_SHOT (the tool stops with keep right after its work unless the final
    // class clears it); the collection owns the copies it holds.
    CollTool();
    // Releases the undo record; the copies still held are deleted (the borrowed objects held
    // without a record are given back to the scene when it is still attached).
    ~CollTool() override;

    // --- VirtTool's operations, replaced (see the file comment)
    void OnAttachHost() override;
    void OnDetachHost() override;
    void Run(SceneHost* host) override;
    void StopRunning(bool keep) override;
    // False while attached, for a null host and when ShouldBorrowObj accepts none of the scene's
    // objects.
    bool CanRun(SceneHost* host) override;
    // VirtTool's answer, then this tool for IID_CollTool, else null.
    void* CastTo(const GUID& iid) override;

    // --- the borrowing tool's own operations
    // The working copy of one object (the core's DupTrans; the caller owns it).
    virtual DuTrans* DupTrans(DuTrans* obj);
    // Hooks of the two ends; nothing by default.
    virtual void OnStopKeep() {}
    virtual void OnStopCancel() {}
    // Whether to borrow `obj` of `host`: by default, whether it is selected.
    virtual bool ShouldBorrowObj(SceneHost* host, DuTrans* obj);

    // --- the decoration
    // Hands every copy, in list order, to the picker's AddObject (a null picker is ignored).
    void UpdatePicker(VirtPicker* picker) override;
    // Extends the first box of `bounds` by the eight corners of every copy's box, transformed by
    // the copy's transform.
    void UpdateBounds(BoundsInfo& bounds) override;
    // Draws every copy in list order through the scene host (DrawTrans).
    void Draw(DrawOpts& opts) override;

    // Tells the scene host that the copies changed their extents (DecorationChanged with
    // OBJ_OBJECT_EXTENTS); nothing without a host.
    void ObjsChanged();
    void SetCtFlag(CTFlags flags, bool on) { ctFlags_.Put(flags, on); }
    CTFlags GetCtFlags() const { return ctFlags_; }
    // The copies (during a run).
    aryptr<DuTrans* const> GetCopies() const { return coll.objs.View(); }
    // The undo record of the current run, or null (no reference for the caller).
    ObjUndo* GetUndoRecord() const { return undo_.get(); }

protected:
    // Takes the chosen objects out of the scene and makes the copies; run by Run.
    void BorrowObjects();

    DuTransColl coll{true};

private:
    // Deletes the copies made so far and gives the borrowed objects back to the scene.
    void ReturnBorrowed(int copiesMade, const TAry<DuTrans*>& originals);

    refptr<ObjUndo> undo_;
    CTFlags ctFlags_;
    PtrTAry<DuTrans> keptOriginals_; // the borrowed objects while no undo record holds them
};

// A borrowing tool that stops once its work has run: the work applies DoWork(DuTrans*) to every
// copy in order, each at its full resolution when fullRes is set; a copy for which it answers
// CT_DROP (or raises ErrorX) is deleted and leaves the list, the others close up in order.
class OneShotCollTool : public CollTool {
public:
    enum CTResult : int { CT_KEEP = 0, CT_DROP = 1 };

    OneShotCollTool();
    void DoWork() override;
    // The per-object work; CT_KEEP by default.
    virtual CTResult DoWork(DuTrans* copy);

    uint8_t fullRes = 1; // work on each copy at its history's maximum position, then move it back
};

} // namespace zel
