// The headless host's picker: what it records, the result it answers and the switch that chooses
// the result vector; the VirtPicker base behaviours it inherits; the walk over decorations.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Decoration.h"
#include "framework/DrawOpts.h"
#include "meshedit/BoundsInfo.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostDecorations.h"
#include "platform/host/RecordingPicker.h"

namespace zel {
namespace {

// Drives the recording picker through its set-up calls and its result switches, then walks
// decorations with it. The picker keeps what it is given, so the tests compare its lists with the
// calls just made. In the last test two decorations write to one shared log, which shows the order
// of the walk and the effect of a removal during it.
TEST(RecordingPickerTest, RecordsObjectsAndSetUpCalls) {
    refptr<host::RecordingPicker> p = new host::RecordingPicker;
    EXPECT_EQ(p->RefCount(), 1);
    DuTrans a, b;
    DuTrans* list[2] = {&a, &b};
    p->AddObjects(aryptr<DuTrans* const>(list, 2)); // the base: AddObject for each, in order
    // The null shows the difference between the two lists: Added keeps it as a third entry, while
    // the object count stays at 2.
    p->AddObject(nullptr);
    EXPECT_EQ(p->Added(), (std::vector<DuTrans*>{&a, &b, nullptr}));
    EXPECT_EQ(p->GetObjectCount(), 2);
    EXPECT_EQ(p->GetObject(1), &b);
    EXPECT_EQ(p->GetObject(2), nullptr);
    p->SetViewport(TRect<int>(0, 0, 10, 20));
    p->SetPickRadius(3);
    p->RemoveObject(&a);
    EXPECT_EQ(p->GetObjectCount(), 1);
    p->Reset();
    EXPECT_EQ(p->GetObjectCount(), 0);
    // Adding objects leaves no entry here; only the other set-up calls do, in call order.
    EXPECT_EQ(p->Calls(), (std::vector<std::string>{"SetViewport 0 0 10 20", "SetPickRadius 3",
                                                    "RemoveObject", "Reset"}));
}

TEST(RecordingPickerTest, ResultFollowsTheAlternativeSwitch) {
    refptr<host::RecordingPicker> p = new host::RecordingPicker;
    EXPECT_EQ(p->GetHit(), 0); // nothing picked yet
    EXPECT_EQ(p->GetHitObject(), nullptr);
    DuTrans obj;
    // The order is hit code, object, hit point, alternative point.
    p->SetResult({2, &obj, FVector(1, 2, 3), FVector(4, 5, 6)});
    EXPECT_EQ(p->GetHit(), 2);
    EXPECT_EQ(p->GetHitObject(), &obj);
    EXPECT_EQ(p->GetResult(), FVector(1, 2, 3));
    p->SetAltPointFlag(true);
    p->SetHitPointFlag(false);
    // The alternative flag alone chooses the vector; both points stay readable by their own
    // getters.
    EXPECT_EQ(p->GetResult(), FVector(4, 5, 6));
    EXPECT_EQ(p->GetHitPoint(), FVector(1, 2, 3));
    EXPECT_EQ(p->GetAltPoint(), FVector(4, 5, 6));
    EXPECT_TRUE(p->AltPointFlag());
    EXPECT_FALSE(p->HitPointFlag());
}

// A decoration that logs its calls and may unregister another one.
class LogDecoration : public Decoration {
public:
    LogDecoration(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void UpdatePicker(VirtPicker*) override { Note("pick"); }
    void UpdateBounds(BoundsInfo&) override { Note("bounds"); }
    void Draw(DrawOpts&) override { Note("draw"); }
    // Optional; an empty function is not called.
    std::function<void()> action;

private:
    void Note(const char* what) {
        log_.push_back(name_ + " " + what);
        // Runs after the log entry, so a decoration that changes the scene has already recorded
        // its own call.
        if (action) action();
    }
    std::string name_;
    // A reference, so several decorations can write to one log and their order can be compared.
    std::vector<std::string>& log_;
};

TEST(HostDecorationsTest, WalksTheRegisteredDecorationsInOrder) {
    host::HostScene scene;
    std::vector<std::string> log;
    LogDecoration a("a", log), b("b", log);
    EXPECT_EQ(a.hostFlag, 0);
    EXPECT_TRUE(a.records.EmptyQ());
    scene.AddDecoration(&a);
    scene.AddDecoration(&b);
    refptr<host::RecordingPicker> picker = new host::RecordingPicker;
    BoundsInfo bounds;
    DrawOpts opts;
    host::PickDecorations(scene, picker.get());
    host::BoundDecorations(scene, bounds);
    // Set only after the first two walks, so both decorations appear there and b is absent from
    // the drawing alone.
    a.action = [&] { scene.RemoveDecoration(&b); }; // b is not called once it is gone
    host::DrawDecorations(scene, opts);
    EXPECT_EQ(log, (std::vector<std::string>{"a pick", "b pick", "a bounds", "b bounds", "a draw"}));
}

} // namespace
} // namespace zel
