#pragma once
// CameraUndo: the undo record of a 3-D pane's camera. Made before a view change with the camera as
// it was; afterwards ChangedQ and RemoveUnchanged tell whether the camera changed, so that only a
// real change is filed. Undo and Redo are the same exchange: the record takes the pane's present
// camera and moves the pane to the one it held, through an animated transition (SetCamParams). It
// covers no objects or channels and sends no scene notice; its secondary interface answers no id.
//
// The record holds its pane counted, so undoing or redoing after the pane was closed touches no
// freed memory (the pane object lives until the last record of it goes). A record without a pane
// does nothing and never reports a change. Counted (count 0 from CreateCameraUndo). Host's thread.

#include "platform/core/RefPtr.h"
#include "undo/IUndoInfo.h"

namespace zel {

class ViewPane3D;

class CameraUndo : public IUndoInfo, public IUndoCast {
public:
    // Whether the pane's camera differs from the one the record holds.
    virtual bool ChangedQ() = 0;
    // Null when ChangedQ is false; otherwise a new reference to the record.
    virtual temp_refptr<CameraUndo> RemoveUnchanged() = 0;

protected:
    ~CameraUndo() override = default;
};

// A new record (count 0) holding the present camera of `pane` (null: a record that does nothing).
CameraUndo* CreateCameraUndo(ViewPane3D* pane);

} // namespace zel
