#pragma once
// VirtPicker: a picker of the host's view panes: it is told which objects to consider, picks at a
// window point (the pane's picking interface does that) and then answers what was hit.
//
// Counted: AddRef and Release come first; Release at 0 deletes the picker. Pickers are made by the
// panes (or by tests) and handed out as temp_refptr / held by refptr.
//
// Operations in slot order (the order is part of the interface; implementations keep it):
//   1-2   AddRef, Release
//   3     the destructor
//   4-13  set-up before a pick: Reset, SetViewport, SetPickRadius, SetFaceMask, SetBackFaceCulling,
//         SetSelectedOnly, GetObjectCount, GetObject, RemoveObject, AddObjects
//   14    AddObject: one more object to consider (what a borrowing tool's decoration calls)
//   15-   the result of the last pick: GetHit, GetHitObject, GetResult, GetHitPoint, GetAltPoint,
//         and the two switches SetAltPointFlag, SetHitPointFlag that choose which point GetResult
//         gives.
// The set-up operations have plain base behaviours (below) that a picker replaces as it needs;
// AddObject and the result operations are the picker's own.
//
// Points are in the hit object's own (untransformed) space. Before any pick, and after a pick that
// hit nothing, GetHit answers 0, GetHitObject null and the points (0, 0, 0).
// Host's thread only; nothing here throws.

#include "platform/core/TAry.h"
#include "platform/core/geom/Rect.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTrans;

class VirtPicker {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual ~VirtPicker() = default;

    // --- set-up (base behaviours in brackets)
    // Forgets the objects and the last result [nothing].
    virtual void Reset() {}
    // The window rectangle, in pixels, that picks are made in [ignored].
    virtual void SetViewport(const TRect<int>&) {}
    // How far from the point, in pixels, a face still counts as hit [ignored: exactly under it].
    virtual void SetPickRadius(int) {}
    // Faces whose flag word shares a bit with the mask are not picked [ignored].
    virtual void SetFaceMask(int) {}
    // Whether faces seen from behind are left out [ignored].
    virtual void SetBackFaceCulling(bool) {}
    // Whether only selected objects are considered [ignored].
    virtual void SetSelectedOnly(bool) {}
    // The objects considered so far, in the order added [0 and null].
    virtual int GetObjectCount() const { return 0; }
    virtual DuTrans* GetObject(int) const { return nullptr; }
    // Takes an object out of those considered [nothing].
    virtual void RemoveObject(DuTrans*) {}
    // AddObject for every object of the list, in order [exactly that].
    virtual void AddObjects(aryptr<DuTrans* const> objs) {
        for (DuTrans* obj : objs)
            AddObject(obj);
    }
    // One more object for the picker to consider (null is ignored).
    virtual void AddObject(DuTrans* obj) = 0;

    // --- the result of the last pick
    // 0 when nothing was hit; otherwise a positive value (the picker's own measure of the hit).
    virtual int GetHit() const = 0;
    // The object hit, or null.
    virtual DuTrans* GetHitObject() const = 0;
    // The result vector: the alternative point when the alternative switch is on, else the hit
    // point.
    virtual FVector GetResult() const = 0;
    // The surface point under the pick point.
    virtual FVector GetHitPoint() const = 0;
    // The alternative result point (for example the nearest vertex of the face hit).
    virtual FVector GetAltPoint() const = 0;
    // The switches: whether the picker computes the alternative point, and the hit point.
    virtual void SetAltPointFlag(bool on) = 0;
    virtual void SetHitPointFlag(bool on) = 0;
};

} // namespace zel
