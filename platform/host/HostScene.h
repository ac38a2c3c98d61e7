#pragma once
// HostScene: the headless host's scene host. It keeps a list of objects (an object's selection is
// its own `DuTrans::selected` flag, which the undo records change too), its change listeners, its views and
// its service slots, and records every call the library makes so that tests and tools can check them.
//
// Ownership: the scene owns nothing it is given but the undo host it makes when none was set. Objects,
// listeners, views, the undo host, the input-tool host, the texture host and the document belong to the
// caller and must outlive their registration. Single-threaded.
//
// Channel requests (MakeChannelsAvailable, PrepareChannels) go to every registered listener but the
// requester, through its OnMakeChannelsAvailable; NotifyObjsChanged tells each listener whose
// GetLisChannels shares a bit with the change (OnChange). A listener may remove itself meanwhile.

#include <functional>
#include <string>
#include <vector>

#include "framework/SceneHost.h"
#include "platform/core/RefPtr.h"
#include "undo/IUndoHost.h"

namespace zel::host {

class HostScene : public SceneHost {
public:
    // One NotifyObjsChanged or DecorationChanged call as received.
    struct ObjsChange {
        std::vector<DuTrans*> objs;
        ObjMask channels;
    };
    // One MakeChannelsAvailable call (PrepareChannels records a null requester there too).
    struct ChannelRequest {
        ObjMask channels;
        ChannelChangeListener* requester;
        bool prepare; // true for PrepareChannels
    };

    HostScene() = default;
    ~HostScene() override = default;
    HostScene(const HostScene&) = delete;
    HostScene& operator=(const HostScene&) = delete;

    // --- set-up (not part of the interface)
    // Adds the object once and sets its selected flag.
    void AddObject(DuTrans* obj, bool selected = false);
    void SetSelected(DuTrans* obj, bool selected);
    bool SelectedQ(DuTrans* obj) const;
    std::vector<DuTrans*> Objects() const;
    void AddView(SceneView* view);
    void SetActiveView(SceneView* view) { activeView_ = view; }
    // The undo host GetUndoHost hands out; without one set, the scene makes its own on first use
    // (the interface promises a host, never null).
    void SetUndoHost(IUndoHost* host) { undoHost_ = host; }
    void SetInputToolHost(InputToolHost* host) { inputToolHost_ = host; }
    void SetTxtHost(ITxtHost* host) { txtHost_ = host; }
    void SetDocument(SceneDocument* doc) { document_ = doc; }
    void SetBusy(bool busy) { busy_ = busy; }
    // What AcceptToolQ answers (1 when made).
    void SetAcceptAnswer(int answer) { accept_ = answer; }
    // The units GetOriginAndScale answers (origin (0, 0, 0) and scale 1 when made).
    void SetOriginAndScale(const FVector& origin, float scale) {
        origin_ = origin;
        scale_ = scale;
    }
    // Where FindToolFactory looks (by default it finds nothing).
    void SetToolFactoryLookup(std::function<VirtToolFactory*(int)> lookup) { lookup_ = std::move(lookup); }
    // Which objects CountObjs counts for a property mask (by default all of them).
    void SetPropertyTest(std::function<bool(DuTrans*, QFlags<_PropMaskEnum, unsigned int>)> test) {
        propTest_ = std::move(test);
    }

    // --- what was received
    const std::vector<std::string>& Calls() const { return calls_; }
    const std::vector<ObjsChange>& ObjsChanges() const { return objsChanges_; }
    const std::vector<ObjMask>& SceneChanges() const { return sceneChanges_; }
    const std::vector<ChannelRequest>& ChannelRequests() const { return requests_; }
    const std::vector<VirtTool*>& AttachedTools() const { return attached_; }
    const std::vector<VirtTool*>& AttachNotices() const { return attachNotices_; }
    const std::vector<VirtTool*>& DetachNotices() const { return detachNotices_; }
    const std::vector<VirtTool*>& AcceptQueries() const { return acceptQueries_; }
    const std::vector<ChannelChangeListener*>& Listeners() const { return listeners_; }
    const std::vector<Decoration*>& Decorations() const { return decorations_; }
    const std::vector<ObjsChange>& DecorationChanges() const { return decorationChanges_; }
    int FitToScreenCount() const { return fitToScreen_; }
    int DrawTransCount() const { return drawTrans_; }
    void ClearRecords();

    // --- SceneHost
    int CountObjs(bool selectedOnly, QFlags<_PropMaskEnum, unsigned int> props) override;
    ITxtHost* GetTxtHost() override;
    int GetObjCount(bool selectedOnly) override;
    void GetObjs(TAry<DuTrans*>& out, bool selectedOnly, const ObjMask& channels) override;
    void ReplaceSceneObjs(aryptr<DuTrans*> removed, aryptr<DuTrans*> added) override;
    void NotifyChannelsChanged(void* what, const ObjMask& channels) override;
    void NotifyObjsChanged(aryptr<DuTrans*> objs, const ObjMask& channels) override;
    void MakeChannelsAvailable(const ObjMask& channels, ChannelChangeListener* requester) override;
    void PrepareChannels(const ObjMask& channels) override;
    void AddChangeListener(ChannelChangeListener* listener) override;
    void RemoveChangeListener(ChannelChangeListener* listener) override;
    void FitToScreen() override;
    IUndoHost* GetUndoHost() override;
    VirtToolFactory* FindToolFactory(int cmdId) override;
    void OnToolAttached(VirtTool* tool) override;
    void OnToolDetached(VirtTool* tool) override;
    InputToolHost* GetInputToolHost() override;
    void AddDecoration(Decoration* decoration) override;
    void RemoveDecoration(Decoration* decoration) override;
    void DecorationChanged(Decoration* decoration, const ObjMask& channels) override;
    void DrawTrans(DrawTransOpts& opts) override;
    SceneView* GetActiveView() override;
    aryptr<SceneView*> GetViews() override;
    bool BusyQ() override;
    SceneDocument* GetDocument() override;
    int AcceptToolQ(VirtTool* tool) override;
    void GetOriginAndScale(FVector& origin, float& scale) override;

private:
    struct Entry {
        DuTrans* obj;
    };
    void Record(std::string call) { calls_.push_back(std::move(call)); }
    void AskListeners(ObjMask channels, ChannelChangeListener* requester);
    bool ListeningQ(ChannelChangeListener* listener) const;

    std::vector<Entry> objects_;
    std::vector<ChannelChangeListener*> listeners_;
    TAry<SceneView*> views_;
    SceneView* activeView_ = nullptr;
    IUndoHost* undoHost_ = nullptr;
    refptr<IUndoHost> ownUndoHost_;
    InputToolHost* inputToolHost_ = nullptr;
    ITxtHost* txtHost_ = nullptr;
    SceneDocument* document_ = nullptr;
    bool busy_ = false;
    int accept_ = 1;
    FVector origin_;
    float scale_ = 1.0f;
    std::function<VirtToolFactory*(int)> lookup_;
    std::function<bool(DuTrans*, QFlags<_PropMaskEnum, unsigned int>)> propTest_;

    std::vector<std::string> calls_;
    std::vector<ObjsChange> objsChanges_;
    std::vector<ObjMask> sceneChanges_;
    std::vector<ChannelRequest> requests_;
    std::vector<VirtTool*> attached_;
    std::vector<VirtTool*> attachNotices_;
    std::vector<VirtTool*> detachNotices_;
    std::vector<VirtTool*> acceptQueries_;
    std::vector<Decoration*> decorations_;
    std::vector<ObjsChange> decorationChanges_;
    int fitToScreen_ = 0;
    int drawTrans_ = 0;
};

} // namespace zel::host
