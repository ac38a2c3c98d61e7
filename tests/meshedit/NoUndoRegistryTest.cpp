// The scene operations when nothing undoable can be made: this executable never starts the undo
// subsystem, so the undo registry is empty and smart undo answers null for every channel outside
// the part data. Each operation must then leave the scene as it was and say that it made nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/ModTool.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/ObjParts.h"
#include "platform/host/HostScene.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/StubHistory.h"
#include "undo/IUndoHost.h"
#include "undo/ReplaceObjs.h"
#include "undo/UndoRegistry.h"

namespace zel {
namespace {

// A one-shot tool over the texture coordinates with smart undo.
class ShiftTool final : public OneShotModTool {
public:
    ShiftTool() { InitChannels(OBJ_TEXTURE_COORDS, OBJ_NONE); }
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; } // owned by the test
    void OnAttachHost() override {}
    void OnDetachHost() override {}
    void OnAttachChange(bool) override {}
    bool IsCheckedQ(SceneHost*) override { return false; }
    bool InvocationUndoQ() override { return false; }
    bool SmartUndoQ() override { return true; }
    // Moves x of the first texture coordinate by 1 on each call, so the value left behind also
    // tells how often the work ran on an object.
    void DoWork(DuTrans* obj) override { obj->tcoords[0].x += 1; }
    using OneShotModTool::DoWork;
    int refs = 0;
};

class NoUndoRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip raised here keeps the test body from running, but TearDown still runs, then with
        // a null undoHost.
        if (GetObjUndoRegistry().Count() > 0)
            GTEST_SKIP() << "the undo subsystem was started in this process";
        undoHost = CreateUndoHost();
        scene.SetUndoHost(undoHost);
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<DuTrans> obj = test::MakeUnitQuad();
            obj->parts.AddPart();
            obj->parts.AddPart();
            // Face 0 goes to part 0 and face 1 to part 1, while both faces use texture coordinates
            // 0 and 2 along the diagonal. That sharing across parts is what makes AreTcIdxPerPart
            // false for these objects.
            obj->parts.faceParts.Add(0);
            obj->parts.faceParts.Add(1);
            for (FPoint p : {FPoint(0, 0), FPoint(1, 0), FPoint(1, 1), FPoint(0, 1)})
                obj->tcoords.Add(p);
            obj->tcIdx.Add(IVector(0, 1, 2));
            obj->tcIdx.Add(IVector(0, 2, 3));
            obj->selected = 1;
            scene.AddObject(obj.get(), true);
            // Moving the unique_ptr leaves the object at the same address, so the pointer just
            // given to the scene stays valid.
            objs.push_back(std::move(obj));
        }
    }
    void TearDown() override { undoHost = nullptr; }
    std::vector<DuTrans*> Now() { return scene.Objects(); }

    host::HostScene scene;
    refptr<IUndoHost> undoHost;
    std::vector<std::unique_ptr<DuTrans>> objs;
};

TEST_F(NoUndoRegistryTest, ReplaceAndInsertChangeNothing) {
    const std::vector<DuTrans*> before = Now();
    DuTrans* first = objs[0].get();
    // The test keeps ownership of the new object throughout, and can offer it to the second call
    // only because the first one refused it.
    std::unique_ptr<DuTrans> fresh(new DuTrans);
    DuTrans* added = fresh.get();
    EXPECT_FALSE(ReplaceObjsWithUndo(&scene, aryptr<DuTrans*>(&first, 1), aryptr<DuTrans*>(&added, 1)));
    EXPECT_EQ(Now(), before);

    EXPECT_FALSE(InsertAndPlaceObjs(&scene, aryptr<DuTrans*>(&added, 1), true, false));
    EXPECT_EQ(Now(), before);
    for (const auto& o : objs)
        EXPECT_EQ(o->selected, 1); // the others keep their selection
}

TEST_F(NoUndoRegistryTest, DeleteHistoriesKeepsTheObjectsAndDropsItsCopies) {
    objs[0]->SetHistory(new test::StubHistory, true);
    const std::vector<DuTrans*> before = Now();
    EXPECT_FALSE(DeleteHistories(&scene, true));
    EXPECT_EQ(Now(), before);
    EXPECT_NE(objs[0]->GetHistory(), nullptr);
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
}

TEST_F(NoUndoRegistryTest, SplitTexCoordsLeavesTheObjectsAlone) {
    // If the indices were already per part, a false result below would prove nothing. Giving each
    // part its own coordinates would take 3 + 3 = 6 entries instead of the 4 set up, so an
    // unchanged count shows that no split took place.
    ASSERT_FALSE(AreTcIdxPerPart(objs[0].get()));
    const int coords = objs[0]->tcoords.Count();
    EXPECT_FALSE(MakeTxtCoordsPerPart(&scene, true));
    EXPECT_FALSE(AreTcIdxPerPart(objs[0].get()));
    EXPECT_EQ(objs[0]->tcoords.Count(), coords);
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
}

TEST_F(NoUndoRegistryTest, ModifyingToolRunsWithoutARecord) {
    ShiftTool tool;
    tool.AddRef();
    tool.Run(&scene);
    EXPECT_FALSE(tool.AttachedQ());
    // Unlike the operations above, the tool still does its work: x goes from 0 to 1, exactly one
    // run, with no undo entry made for it.
    EXPECT_EQ(objs[0]->tcoords[0].x, 1.0f);
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
    // The tool is a local of this test, so a listener entry still pointing to it would dangle once
    // the test returns.
    EXPECT_TRUE(scene.Listeners().empty());
}

} // namespace
} // namespace zel
