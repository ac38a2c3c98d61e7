/*
 * Stands in for a real scene by answering from plain lists and preset values while logging each
 * interface call. Queries walk the object list and read each object's own selection flag, so a
 * flag changed elsewhere shows up at once. Change notices and channel requests are recorded first
 * and then passed to listeners from a copy of the list, with membership checked again before each
 * call. Set-up methods and the accessors for the records are not logged.
 */
#include "platform/host/HostScene.h"

#include <algorithm>
#include <cstdio>

#include "framework/ChannelChangeListener.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel::host {

namespace {

// Lower-case with no padding: a mask value of 26 becomes 0x1a.
std::string Hex(ObjMask m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(m.Value()));
    return buf;
}

std::string Call(const char* name, std::string args = {}) {
    return std::string(name) + "(" + args + ")";
}

} // namespace

// An object already listed is left as it is, including its selection, so SetSelected is the way to
// change it later. The object must not be null, because its flag is written here.
void HostScene::AddObject(DuTrans* obj, bool selected) {
    for (const Entry& e : objects_)
        if (e.obj == obj) return;
    objects_.push_back({obj});
    obj->selected = selected;
}

void HostScene::SetSelected(DuTrans* obj, bool selected) {
    for (Entry& e : objects_)
        if (e.obj == obj) e.obj->selected = selected;
}

// An object the scene doesn't list answers false, whatever its own flag says.
bool HostScene::SelectedQ(DuTrans* obj) const {
    for (const Entry& e : objects_)
        if (e.obj == obj) return e.obj->selected;
    return false;
}

std::vector<DuTrans*> HostScene::Objects() const {
    std::vector<DuTrans*> out;
    for (const Entry& e : objects_)
        out.push_back(e.obj);
    return out;
}

// A view is listed once. It also becomes the active view if there is none at that moment, so the
// first view added is active unless SetActiveView chose another.
void HostScene::AddView(SceneView* view) {
    if (views_.Find(view) < 0) views_.Add(view);
    if (!activeView_) activeView_ = view;
}

// Clears the history only. Attached tools, decorations, listeners and objects describe the present
// state and stay.
void HostScene::ClearRecords() {
    calls_.clear();
    objsChanges_.clear();
    sceneChanges_.clear();
    requests_.clear();
    attachNotices_.clear();
    detachNotices_.clear();
    acceptQueries_.clear();
    decorationChanges_.clear();
    fitToScreen_ = 0;
    drawTrans_ = 0;
}

int HostScene::CountObjs(bool selectedOnly, QFlags<_PropMaskEnum, unsigned int> props) {
    Record(Call("CountObjs",
                std::string(selectedOnly ? "selected" : "all") + ", " + std::to_string(props.Value())));
    int n = 0;
    // The property test runs only for objects that pass the selection test; without a test the
    // mask has no effect on the count.
    for (const Entry& e : objects_)
        if ((!selectedOnly || e.obj->selected) && (!propTest_ || propTest_(e.obj, props))) ++n;
    return n;
}

ITxtHost* HostScene::GetTxtHost() {
    Record(Call("GetTxtHost"));
    return txtHost_;
}

int HostScene::GetObjCount(bool selectedOnly) {
    Record(Call("GetObjCount", selectedOnly ? "selected" : "all"));
    int n = 0;
    for (const Entry& e : objects_)
        if (!selectedOnly || e.obj->selected) ++n;
    return n;
}

// Appends to the caller's array without clearing it and skips objects already there. The channel
// mask is logged but doesn't filter or prepare anything.
void HostScene::GetObjs(TAry<DuTrans*>& out, bool selectedOnly, const ObjMask& channels) {
    Record(Call("GetObjs", std::string(selectedOnly ? "selected" : "all") + ", " + Hex(channels)));
    for (const Entry& e : objects_)
        if ((!selectedOnly || e.obj->selected) && out.Find(e.obj) < 0) out.Add(e.obj);
}

// Removal comes first, so an object in both lists stays in the scene but moves to the end: with A,
// B, C listed, removing B and adding D, B leaves A, C, D, B. Listeners are not told.
void HostScene::ReplaceSceneObjs(aryptr<DuTrans*> removed, aryptr<DuTrans*> added) {
    Record(Call("ReplaceSceneObjs", std::to_string(removed.Count()) + ", " + std::to_string(added.Count())));
    for (DuTrans* obj : removed)
        objects_.erase(
            std::remove_if(objects_.begin(), objects_.end(), [obj](const Entry& e) { return e.obj == obj; }),
            objects_.end());
    // Replaced objects keep the selection they carry.
    for (DuTrans* obj : added)
        if (std::none_of(objects_.begin(), objects_.end(), [obj](const Entry& e) { return e.obj == obj; }))
            objects_.push_back({obj});
}

// Only recorded: unlike NotifyObjsChanged, this calls no listener.
void HostScene::NotifyChannelsChanged(void*, const ObjMask& channels) {
    Record(Call("NotifyChannelsChanged", Hex(channels)));
    sceneChanges_.push_back(channels);
}

void HostScene::NotifyObjsChanged(aryptr<DuTrans*> objs, const ObjMask& channels) {
    Record(Call("NotifyObjsChanged", std::to_string(objs.Count()) + ", " + Hex(channels)));
    objsChanges_.push_back({std::vector<DuTrans*>(objs.begin(), objs.end()), channels});
    ChangeInfo info{channels};
    // Walk a copy: a listener may remove itself (or others) while it hears the change.
    std::vector<ChannelChangeListener*> now = listeners_;
    // The copy holds plain pointers, so membership must be tested before the listener is touched:
    // one removed by an earlier listener may already be destroyed. A listener added during the
    // walk first hears the next change.
    for (ChannelChangeListener* l : now)
        if (ListeningQ(l) && l->GetLisChannels().AnyQ(channels)) l->OnChange(info);
}

bool HostScene::ListeningQ(ChannelChangeListener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

// Doesn't look at the channels a listener follows; each one still registered is asked. A null
// requester excludes nobody, since null is never registered.
void HostScene::AskListeners(ObjMask channels, ChannelChangeListener* requester) {
    std::vector<ChannelChangeListener*> now = listeners_;
    for (ChannelChangeListener* l : now)
        if (l != requester && ListeningQ(l)) l->OnMakeChannelsAvailable(channels);
}

void HostScene::MakeChannelsAvailable(const ObjMask& channels, ChannelChangeListener* requester) {
    Record(Call("MakeChannelsAvailable", Hex(channels) + (requester ? ", requester" : ", null")));
    // Recorded before the listeners are asked, so a request one of them makes in reply comes after
    // this one in the list.
    requests_.push_back({channels, requester, false});
    AskListeners(channels, requester);
}

void HostScene::PrepareChannels(const ObjMask& channels) {
    Record(Call("PrepareChannels", Hex(channels)));
    requests_.push_back({channels, nullptr, true});
    AskListeners(channels, nullptr);
}

void HostScene::AddChangeListener(ChannelChangeListener* listener) {
    Record(Call("AddChangeListener"));
    if (listener && !ListeningQ(listener)) listeners_.push_back(listener);
}

void HostScene::RemoveChangeListener(ChannelChangeListener* listener) {
    Record(Call("RemoveChangeListener"));
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void HostScene::FitToScreen() {
    Record(Call("FitToScreen"));
    ++fitToScreen_;
}

IUndoHost* HostScene::GetUndoHost() {
    Record(Call("GetUndoHost"));
    // The scene's own host is kept alive by ownUndoHost_, while undoHost_ is the plain pointer
    // handed out. If SetUndoHost later sets null, the next call makes a fresh host and drops the
    // scene's hold on the earlier one.
    if (!undoHost_) {
        ownUndoHost_ = CreateUndoHost();
        undoHost_ = ownUndoHost_.get();
    }
    return undoHost_;
}

VirtToolFactory* HostScene::FindToolFactory(int cmdId) {
    Record(Call("FindToolFactory", std::to_string(cmdId)));
    return lookup_ ? lookup_(cmdId) : nullptr;
}

// Notices keep repeats while attached_ holds a tool once. Attaching a tool twice and detaching it
// once leaves two attach notices, one detach notice and no attached tool.
void HostScene::OnToolAttached(VirtTool* tool) {
    Record(Call("OnToolAttached"));
    attachNotices_.push_back(tool);
    if (std::find(attached_.begin(), attached_.end(), tool) == attached_.end()) attached_.push_back(tool);
}

void HostScene::OnToolDetached(VirtTool* tool) {
    Record(Call("OnToolDetached"));
    detachNotices_.push_back(tool);
    attached_.erase(std::remove(attached_.begin(), attached_.end(), tool), attached_.end());
}

InputToolHost* HostScene::GetInputToolHost() {
    Record(Call("GetInputToolHost"));
    return inputToolHost_;
}

// A decoration added twice is listed twice, but a single RemoveDecoration takes out both entries.
void HostScene::AddDecoration(Decoration* decoration) {
    Record(Call("AddDecoration"));
    decorations_.push_back(decoration);
}

void HostScene::RemoveDecoration(Decoration* decoration) {
    Record(Call("RemoveDecoration"));
    decorations_.erase(std::remove(decorations_.begin(), decorations_.end(), decoration), decorations_.end());
}

// The record holds only the mask: its object list is left empty and the decoration itself isn't
// kept.
void HostScene::DecorationChanged(Decoration*, const ObjMask& channels) {
    Record(Call("DecorationChanged", Hex(channels)));
    decorationChanges_.push_back({{}, channels});
}

void HostScene::DrawTrans(DrawTransOpts&) {
    Record(Call("DrawTrans"));
    ++drawTrans_;
}

SceneView* HostScene::GetActiveView() {
    Record(Call("GetActiveView"));
    return activeView_;
}

aryptr<SceneView*> HostScene::GetViews() {
    Record(Call("GetViews"));
    return views_.View();
}

bool HostScene::BusyQ() {
    Record(Call("BusyQ"));
    return busy_;
}

SceneDocument* HostScene::GetDocument() {
    Record(Call("GetDocument"));
    return document_;
}

int HostScene::AcceptToolQ(VirtTool* tool) {
    Record(Call("AcceptToolQ"));
    acceptQueries_.push_back(tool);
    return accept_;
}

void HostScene::GetOriginAndScale(FVector& origin, float& scale) {
    Record(Call("GetOriginAndScale"));
    origin = origin_;
    scale = scale_;
}

} // namespace zel::host
