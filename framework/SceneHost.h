#pragma once
// SceneHost and SceneDocument: an open scene of the host, as the library calls it.
//
// One scene host per open scene, owned by the host; the library keeps plain pointers (the scene-host
// registry, tools while attached) and relies on the host to keep the scene alive while it is
// registered. All calls come from the host's thread.
//
// Object channel masks name what a caller works on or what changed (ObjChannels.h). Object lists
// pass as aryptr (pointer and count) or are appended to a caller-owned TAry. An operation with a
// body in brackets has that plain behaviour unless the host replaces it.

#include "framework/ObjChannels.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTrans;
class ITxtHost;
class IUndoHost;
class VirtToolFactory;
class VirtTool;
class InputToolHost;
class DrawTransOpts;
class Decoration;
class SceneView;
class ChannelChangeListener;

// Object properties asked of CountObjs and passed to the core's object copy; 1 is the progressive
// history. The values are the core library's (declared opaque here; the mesh model defines them).
enum _PropMaskEnum : unsigned int;

// The document of a scene.
class SceneDocument {
public:
    virtual void SetModified(bool modified) = 0;
    virtual bool IsModified() = 0;

protected:
    virtual ~SceneDocument() = default;
};

class SceneHost {
public:
    // Objects (the selected ones when selectedOnly) that carry the properties `props`.
    virtual int CountObjs(bool selectedOnly, QFlags<_PropMaskEnum, unsigned int> props) = 0;
    // The scene's texture host; never null; no reference is taken.
    virtual ITxtHost* GetTxtHost() = 0;
    // The number of the scene's objects, or of its selected ones.
    virtual int GetObjCount(bool selectedOnly) = 0;
    // Appends each object (only the selected ones when selectedOnly) once to `out`; `channels`
    // names what the caller works on.
    virtual void GetObjs(TAry<DuTrans*>& out, bool selectedOnly, const ObjMask& channels) = 0;
    // The objects of `removed` leave the scene and those of `added` join it; either list may be
    // empty. The host destroys none of them: their owner is the caller.
    virtual void ReplaceSceneObjs(aryptr<DuTrans*> removed, aryptr<DuTrans*> added) = 0;
    // Those channels changed for the scene as a whole; the library passes null for `what`.
    virtual void NotifyChannelsChanged(void* what, const ObjMask& channels) = 0;
    // Those channels of those objects changed; the host updates what depends on them.
    virtual void NotifyObjsChanged(aryptr<DuTrans*> objs, const ObjMask& channels) = 0;
    // A modifying tool is about to change those channels: the host asks its listeners other than
    // `requester` (may be null) to give them up (ChannelChangeListener::OnMakeChannelsAvailable).
    virtual void MakeChannelsAvailable(const ObjMask& channels, ChannelChangeListener* requester) = 0;
    // The same request without a requester; called before objects are changed.
    virtual void PrepareChannels(const ObjMask& channels) = 0;
    // The listener hears of later channel changes until removed.
    virtual void AddChangeListener(ChannelChangeListener* listener) = 0;
    // No further calls reach the listener; one that was never added is tolerated.
    virtual void RemoveChangeListener(ChannelChangeListener* listener) = 0;
    // Fits the views to the scene's objects.
    virtual void FitToScreen() = 0;
    // The scene's undo host; never null; no reference is taken.
    virtual IUndoHost* GetUndoHost() = 0;
    // The scene's own tool factory for an already resolved command id, or null.
    virtual VirtToolFactory* FindToolFactory(int cmdId) = 0;
    // The tool now runs on this scene (a modifying tool sends it again once its listener is set).
    virtual void OnToolAttached(VirtTool* tool) = 0;
    // The tool leaves this scene; comes before the tool's own OnDetachHost.
    virtual void OnToolDetached(VirtTool* tool) = 0;
    // The scene's input-tool registry; never null.
    virtual InputToolHost* GetInputToolHost() = 0;
    // The host draws and picks a borrowing tool's objects through `decoration` while registered.
    virtual void AddDecoration(Decoration* decoration) = 0;
    virtual void RemoveDecoration(Decoration* decoration) = 0;
    // The host redraws what the decoration shows.
    virtual void DecorationChanged(Decoration* decoration, const ObjMask& channels) = 0;
    // Draws one object with options prepared by DrawTransOpts::Init.
    virtual void DrawTrans(DrawTransOpts& opts) = 0;
    // The scene's active view, or null.
    virtual SceneView* GetActiveView() = 0;
    // Every view of the scene.
    virtual aryptr<SceneView*> GetViews() = 0;
    // True while the scene refuses to start tools.
    virtual bool BusyQ() = 0;
    // The scene's document, or null.
    virtual SceneDocument* GetDocument() = 0;
    // 0 refuses to run `tool` (RunTool then does nothing and reports success); any other value
    // lets it go on.
    virtual int AcceptToolQ(VirtTool* tool) = 0;
    // The scene's reference units: world = internal * scale + origin (the units in which tools keep
    // their own coordinates). [origin (0, 0, 0), scale 1]
    virtual void GetOriginAndScale(FVector& origin, float& scale) {
        origin = FVector(0.0f, 0.0f, 0.0f);
        scale = 1.0f;
    }

protected:
    virtual ~SceneHost() = default;
};

} // namespace zel
