/*
 * Records the notices a scene host receives and prints them for test failures. The two notice
 * methods append to one list in order of arrival, so a test can compare a whole sequence of calls
 * at once. The remaining operations defined here report a test failure and then return zero,
 * false, null or an empty array, which lets the running test continue to its end.
 */
#include "tests/undo/UndoFakes.h"

#include <gtest/gtest.h>

namespace zel::test {

std::ostream& operator<<(std::ostream& os, const HostCall& c) {
    // The hex setting sticks to the stream, so it is switched back before anything else is
    // written. A prepare call for mask 0x30 prints as "Prepare(30)".
    os << (c.kind == HostCall::Prepare ? "Prepare(" : "Notify(") << std::hex << c.channels.Value()
       << std::dec;
    for (DuTrans* o : c.objs)
        os << " " << static_cast<void*>(o);
    return os << ")";
}

void FakeSceneHost::NotifyObjsChanged(aryptr<DuTrans*> objs, const ObjMask& channels) {
    // Copies the pointers into a vector, so the entry stays comparable after the caller's array is
    // gone.
    calls.push_back(NotifyCall(std::vector<DuTrans*>(objs.begin(), objs.end()), channels));
}

void FakeSceneHost::PrepareChannels(const ObjMask& channels) {
    calls.push_back(PrepareCall(channels));
}

// The undo records reach the scene host only through the two notices and GetUndoHost.
#define UNUSED_BY_RECORDS ADD_FAILURE() << "scene host operation not expected from undo records"

// ADD_FAILURE does not return from the function, which is why it also works in methods that return
// a value. As a macro it reports the line where it is used, and that tells which operation was
// called.
int FakeSceneHost::CountObjs(bool, QFlags<_PropMaskEnum, unsigned int>) {
    UNUSED_BY_RECORDS;
    return 0;
}
ITxtHost* FakeSceneHost::GetTxtHost() {
    UNUSED_BY_RECORDS;
    return nullptr;
}
int FakeSceneHost::GetObjCount(bool) {
    UNUSED_BY_RECORDS;
    return 0;
}
// The output array is left as the caller passed it.
void FakeSceneHost::GetObjs(TAry<DuTrans*>&, bool, const ObjMask&) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::ReplaceSceneObjs(aryptr<DuTrans*>, aryptr<DuTrans*>) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::NotifyChannelsChanged(void*, const ObjMask&) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::MakeChannelsAvailable(const ObjMask&, ChannelChangeListener*) {
    UNUSED_BY_RECORDS;
}
// The listener is not kept, so a record that registers itself to animate fails the test here.
void FakeSceneHost::AddChangeListener(ChannelChangeListener*) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::RemoveChangeListener(ChannelChangeListener*) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::FitToScreen() {
    UNUSED_BY_RECORDS;
}
VirtToolFactory* FakeSceneHost::FindToolFactory(int) {
    UNUSED_BY_RECORDS;
    return nullptr;
}
void FakeSceneHost::OnToolAttached(VirtTool*) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::OnToolDetached(VirtTool*) {
    UNUSED_BY_RECORDS;
}
InputToolHost* FakeSceneHost::GetInputToolHost() {
    UNUSED_BY_RECORDS;
    return nullptr;
}
void FakeSceneHost::AddDecoration(Decoration*) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::RemoveDecoration(Decoration*) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::DecorationChanged(Decoration*, const ObjMask&) {
    UNUSED_BY_RECORDS;
}
void FakeSceneHost::DrawTrans(DrawTransOpts&) {
    UNUSED_BY_RECORDS;
}
SceneView* FakeSceneHost::GetActiveView() {
    UNUSED_BY_RECORDS;
    return nullptr;
}
// An empty array makes a caller's loop over the views run zero times.
aryptr<SceneView*> FakeSceneHost::GetViews() {
    UNUSED_BY_RECORDS;
    return aryptr<SceneView*>();
}
bool FakeSceneHost::BusyQ() {
    UNUSED_BY_RECORDS;
    return false;
}
SceneDocument* FakeSceneHost::GetDocument() {
    UNUSED_BY_RECORDS;
    return nullptr;
}
int FakeSceneHost::AcceptToolQ(VirtTool*) {
    UNUSED_BY_RECORDS;
    return 0;
}

} // namespace zel::test
