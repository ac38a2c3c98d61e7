#pragma once
// InputTool: the base of every mouse tool of the view panes; InputTool3D adds the camera and the
// 3-D pane of the view the tool works in.
//
// An input tool is known by its input-tool id (set by the final class with SetInputToolID, 0 until
// then) and is connected to one input-tool host at a time: a scene's own (SceneHost's
// GetInputToolHost) or the global one (InputToolHost.h), which finds it by that id when a command
// activates it. While it is a view's current input tool the view's panes route that view's mouse
// events to it. The final class supplies AddRef and Release (the reference interface); the global
// host holds a reference while the tool is connected to it.
//
// Host's thread only.

#include "platform/core/Guid.h"
#include "platform/renderers/MouseHandler.h"

namespace zel {

class InputToolHost;
class IUndoInfo;
class QWindow;
class QCamera;
class ViewPane3D;

// The reference-counting interface of an input tool, supplied by the final class.
class InputToolRefs {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    ~InputToolRefs() = default;
};

// The cast interface of an input tool: InputTool answers null for every id.
class InputToolCast {
public:
    virtual void* CastTo(const GUID& iid);

protected:
    ~InputToolCast() = default;
};

class InputTool : public VirtMouseHandler, public InputToolRefs, public InputToolCast {
public:
    InputTool() = default;
    // Makes every view of every scene stop using the tool when it is still connected.
    ~InputTool() override;

    // Mouse-handler operations: a press selects all objects when MaybeSelectObjects asks for it.
    void MouseDown(IPoint at) override;

    // -1: no property page.
    virtual int GetPropertyPageID();
    // Called by the host when the tool becomes, or stops being, a view's current tool.
    virtual void OnActivateInputTool();
    virtual void OnDeactivateInputTool();
    // The tool has just been connected to a host.
    virtual void OnConnectInputTool();
    // The tool is about to leave its host.
    virtual void OnDisconnectInputTool();
    // The view the tool works in may have changed.
    virtual void OnViewChanged();
    // True exactly for the 3-D pane's interface id.
    virtual bool CompatibleWithPaneQ(const GUID& paneIid);
    // Whether a press should select all objects when none is selected; false.
    virtual bool MaybeSelectObjects();
    // Runs the command "Select All Objects" (module 0) on the host's scene when the scene has
    // objects but none is selected.
    virtual void SelectObjects();

    // Moves the tool to `host` (null: to none). Without an id it warns "Call SetInputToolID
    // before calling ConnectInputTool" and stays as it is. The caller keeps a reference of its own
    // to the tool until the call returns (the old host may drop the last one).
    void ConnectInputTool(InputToolHost* host);
    // Leaves the host; a call from inside OnDisconnectInputTool does nothing.
    void DisconnectInputTool();
    // Files `record` with the undo host of the host's scene under the tool's id; nothing without a
    // host or scene.
    void AddUndo(IUndoInfo* record);

    InputToolHost* GetInputToolHost() const { return host_; }
    int GetInputToolID() const { return id_; }
    bool ConnectedQ() const { return host_ != nullptr; }

protected:
    void SetInputToolID(int id) { id_ = id; }
    // The window of the active pane of the host's view; null when any step is missing.
    QWindow* GetWindow();

private:
    friend class InputToolHostImpl;
    // A host that is going away forgets its tools: they are no longer connected (no notices).
    void HostGone(InputToolHost* host) {
        if (host_ == host) host_ = nullptr;
    }

    InputToolHost* host_ = nullptr;
    int id_ = 0;
    bool disconnecting_ = false;
};

class InputTool3D : public InputTool {
protected:
    // The 3-D side of the active pane of the host's view; null when any step is missing or the
    // pane is not a 3-D pane. No reference is taken.
    ViewPane3D* GetPane3D();
    // That pane's camera, or null.
    QCamera* GetCamera();
};

} // namespace zel
