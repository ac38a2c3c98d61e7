// The scene caches: the object-count cache and the texture host over the headless host's scene,
// with real objects of the mesh model; the texture-type switch with its notice and its command.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/SceneCaches.h"
#include "framework/TxtHost.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostScene.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/SmallMeshes.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

// The final class of the object-count cache: counted by the test, never deleted through Release.
class InfoCache final : public SceneInfoCache {
public:
    // The count starts at 0 and reaching 0 again deletes nothing, because the tests create the
    // cache on the stack and its scope ends its life.
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    int refs = 0;
};

// Compares addresses, so it tells this very listener from another one registered with the same
// scene.
bool Listening(const host::HostScene& scene, ChannelChangeListener* l) {
    const auto& all = scene.Listeners();
    return std::find(all.begin(), all.end(), l) != all.end();
}

// Counts how often the scene was asked to gather its objects, which reveals a recomputation in a
// cache. Searching backwards from position 0 can match at the start alone, and the bracket keeps
// out longer method names with the same beginning.
int GetObjsCalls(const host::HostScene& scene) {
    return int(std::count_if(scene.Calls().begin(), scene.Calls().end(),
                             [](const std::string& c) { return c.rfind("GetObjs(", 0) == 0; }));
}

// Objects of one triangle and `parts` empty parts.
class SceneCacheTest : public CommandTest {
protected:
    // The scene gets a raw pointer while the fixture owns the object in objs. The returned pointer
    // stays valid when the vector grows, since just the unique_ptr moves. Objects are found in
    // objs by the order of the calls.
    DuTrans* AddObj(bool selected, int parts = 1) {
        std::unique_ptr<DuTrans> obj = MakeUnitTriangle();
        for (int p = 0; p < parts; ++p)
            obj->parts.AddPart();
        scene.AddObject(obj.get(), selected); // sets the object's selected flag
        objs.push_back(std::move(obj));
        return objs.back().get();
    }
    // The fixture keeps a reference in txts, so the raw pointer stays valid after a test takes the
    // texture off its part.
    TxtInfo* NewTxt(const char* name, bool selected = false) {
        refptr<TxtInfo> t(new TxtInfo);
        t->name = name;
        t->selected = selected ? 1 : 0;
        txts.push_back(t);
        return t.get();
    }
    // Gives the first texture of that name, or null if there is none, so a misspelt name in a test
    // reaches the checked call as null.
    TxtInfo* ByName(const char* name) {
        for (auto& t : txts)
            if (t->name.str() == name) return t.get();
        return nullptr;
    }
    // Sends one notice that covers all objects of the fixture. The pointer array is a local vector
    // and lives just until the call returns.
    void NotifyAll(ObjMask channels) {
        std::vector<DuTrans*> all;
        for (auto& o : objs)
            all.push_back(o.get());
        scene.NotifyObjsChanged(aryptr<DuTrans*>(all.data(), int(all.size())), channels);
    }

    host::HostScene scene;
    std::vector<refptr<TxtInfo>> txts;
    std::vector<std::unique_ptr<DuTrans>> objs;
};

// ---- SceneInfoCache

TEST_F(SceneCacheTest, InfoCacheCountsAndRecountsAfterANotice) {
    AddObj(true);
    DuTrans* b = AddObj(false);
    AddObj(false);
    InfoCache cache;
    cache.Init(&scene);
    EXPECT_TRUE(Listening(scene, &cache));
    EXPECT_EQ(cache.GetNumObjs(false), 3);
    EXPECT_EQ(cache.GetNumObjs(true), 1);
    // Changes the flag without a notice, so the cached count of 1 is now out of date and must
    // still be returned.
    scene.SetSelected(b, true);
    EXPECT_EQ(cache.GetNumObjs(true), 1) << "answered from the cache until a notice";
    NotifyAll(OBJ_TRANSFORM);
    EXPECT_EQ(cache.GetNumObjs(true), 1) << "a channel the cache does not listen to";
    NotifyAll(OBJ_SELECT);
    EXPECT_EQ(cache.GetNumObjs(true), 2);
    // The count for selected objects was just asked for. The other count must come without a
    // further GetObjs call, which shows that one pass fills both.
    int gathered = GetObjsCalls(scene);
    EXPECT_EQ(cache.GetNumObjs(false), 3);
    EXPECT_EQ(GetObjsCalls(scene), gathered) << "one recomputation per notice";
    EXPECT_EQ(cache.GetModChannels(), OBJ_NONE);
    EXPECT_EQ(cache.GetLisChannels(), OBJ_SELECT | OBJ_REPLACE);
    cache.StopRunning(true);
}

// Init moves the cache: entering the second scene takes it off the first one's listeners.
// StopRunning detaches it and clears the host, and Init works again afterwards. The inner block
// ends the cache's life while it is still registered, to check its destructor.
TEST_F(SceneCacheTest, InfoCacheFollowsOneHostAndLeavesIt) {
    host::HostScene other;
    {
        InfoCache cache;
        EXPECT_EQ(cache.GetNumObjs(false), 0) << "no host: nothing to count";
        cache.Init(nullptr);
        EXPECT_EQ(cache.GetSceneHost(), nullptr);
        cache.Init(&scene);
        cache.Init(&other);
        EXPECT_FALSE(Listening(scene, &cache));
        EXPECT_TRUE(Listening(other, &cache));
        EXPECT_EQ(cache.GetSceneHost(), &other);
        cache.StopRunning(false);
        EXPECT_FALSE(Listening(other, &cache));
        EXPECT_EQ(cache.GetSceneHost(), nullptr);
        cache.Init(&scene);
    }
    EXPECT_TRUE(scene.Listeners().empty()) << "a destroyed cache is unregistered";
}

// ---- the texture host's lists

// Type 1 textures: tU on an unselected object, tS on a selected one, tX only on the texture-host
// object, tUX on the unselected object and the texture-host object. Selected: tS, tUX, tX.
// Light map tL on the selected object.
class TxtHostTest : public SceneCacheTest {
protected:
    // tUX is put both on the unselected object and on the texture-host object, so the lists must
    // count it once. The texture type is not set here and stays TXT_NONE until a test switches it.
    void SetUp() override {
        SceneCacheTest::SetUp();
        DuTrans* u = AddObj(false, 2);
        DuTrans* s = AddObj(true, 2);
        u->parts[0].SetTexture(NewTxt("tU"));
        u->parts[1].SetTexture(NewTxt("tUX", true));
        s->parts[0].SetTexture(NewTxt("tS", true));
        s->parts[1].SetTxt(TXT_LIGHTMAP, NewTxt("tL"));
        txtHost = CreateTxtHost(&scene);
        DuTrans* holder = txtHost->GetTxtObject();
        holder->parts.AddPart().SetTexture(NewTxt("tX", true));
        holder->parts.AddPart().SetTexture(ByName("tUX"));
    }
    // Releases the host before the scene goes away, because it is registered there as a listener.
    void TearDown() override {
        txtHost = nullptr;
        SceneCacheTest::TearDown();
    }
    refptr<ITxtHost> txtHost;
};

struct ListCase {
    bool selectedObjs;
    bool withTxtObj;
    int count;
    int selCount;
    // Set just when exactly one texture of the list is selected; with none or several selected,
    // GetSelTxt gives null.
    const char* selTxt; // GetSelTxt, or null
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << (c.selectedObjs ? "selected objects" : "all objects")
        << (c.withTxtObj ? " with texture object" : "");
}

class TxtHostListTest : public TxtHostTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(TxtHostListTest, CountsTheListOfTheCurrentType) {
    const ListCase& c = GetParam();
    txtHost->SetTextureType(TXT_TEXTURE);
    EXPECT_EQ(txtHost->CountTxts(c.selectedObjs, c.withTxtObj), c.count);
    EXPECT_EQ(txtHost->CountSelTxts(c.selectedObjs, c.withTxtObj), c.selCount);
    EXPECT_EQ(txtHost->GetSelTxt(c.selectedObjs, c.withTxtObj), c.selTxt ? ByName(c.selTxt) : nullptr);
}

// With the texture object the full list has 4 entries, not 5, since tUX is on two objects but
// counts once. For selected objects plus the texture object the count is 2: tUX is left out
// although the texture object carries it, because the unselected object uses it as well.
INSTANTIATE_TEST_SUITE_P(Lists, TxtHostListTest,
                         ::testing::Values(ListCase{false, false, 3, 2, nullptr}, // tU tS tUX; tS tUX
                                           ListCase{false, true, 4, 3, nullptr},  // and tX
                                           ListCase{true, false, 1, 1, "tS"},     // tS alone
                                           ListCase{true, true, 2, 2, nullptr}),
                         zel::test::PrintedName()); // tS tX, not tUX

// The usage queries look at the current slot of the scene's objects, so neither a texture held
// just by the texture-host object nor one in the light map slot counts. Null is accepted and gives
// false.
TEST_F(TxtHostTest, UsageQueries) {
    txtHost->SetTextureType(TXT_TEXTURE);
    EXPECT_TRUE(txtHost->UsedTxtQ(ByName("tU")));
    EXPECT_TRUE(txtHost->UsedTxtQ(ByName("tUX")));
    EXPECT_FALSE(txtHost->UsedTxtQ(ByName("tX"))) << "the texture-host object is no scene object";
    EXPECT_FALSE(txtHost->UsedTxtQ(ByName("tL"))) << "another slot";
    EXPECT_FALSE(txtHost->UsedTxtQ(nullptr));
    EXPECT_TRUE(txtHost->UsedBySelQ(ByName("tS")));
    EXPECT_FALSE(txtHost->UsedBySelQ(ByName("tU")));
    EXPECT_FALSE(txtHost->UsedBySelQ(nullptr));
}

TEST_F(TxtHostTest, TypeNoneAndNoHostListNothing) {
    EXPECT_EQ(txtHost->GetTextureType(), TXT_NONE);
    // The two bits of i run through the four combinations of the flags: bit 1 is the first
    // argument and bit 0 the second.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(txtHost->CountTxts(i & 2, i & 1), 0);
        EXPECT_EQ(txtHost->CountSelTxts(i & 2, i & 1), 0);
        EXPECT_EQ(txtHost->GetSelTxt(i & 2, i & 1), nullptr);
    }
    EXPECT_FALSE(txtHost->UsedTxtQ(ByName("tU")));

    // A host without a scene still owns a texture object, which is selected and has no parts.
    temp_refptr<ITxtHost> alone = CreateTxtHost(nullptr);
    alone->SetTextureType(TXT_TEXTURE);
    EXPECT_EQ(alone->GetTextureType(), TXT_NONE) << "without a scene host the type stays";
    EXPECT_EQ(alone->CountTxts(false, true), 0);
    EXPECT_EQ(alone->GetTxtObject()->selected, 1);
    EXPECT_EQ(alone->GetTxtObject()->parts.Count(), 0);
}

// Each step changes the data directly and then sends the matching channel. Once object 0 is
// selected, tU and tUX join tS, so the count goes from 1 to 3. Selecting tU raises the selected
// count to 3 as well, and clearing its part makes it unused.
TEST_F(TxtHostTest, ListsFollowTheNotices) {
    txtHost->SetTextureType(TXT_TEXTURE);
    EXPECT_EQ(txtHost->CountTxts(true, false), 1);
    objs[0]->selected = 1; // the unselected object is selected now
    EXPECT_EQ(txtHost->CountTxts(true, false), 1) << "no notice yet";
    NotifyAll(OBJ_SELECT);
    EXPECT_EQ(txtHost->CountTxts(true, false), 3);
    ByName("tU")->selected = 1;
    NotifyAll(OBJ_TEXTURE_SELECT);
    EXPECT_EQ(txtHost->CountSelTxts(true, false), 3);
    objs[0]->parts[0].SetTexture(nullptr);
    NotifyAll(OBJ_TEXTURE_POINTERS);
    EXPECT_FALSE(txtHost->UsedTxtQ(ByName("tU")));
}

// The fixture holds the last reference, so clearing it destroys the host, whose destructor must
// leave the scene.
TEST_F(TxtHostTest, UnregistersWhenReleased) {
    EXPECT_EQ(scene.Listeners().size(), 1u);
    txtHost = nullptr;
    EXPECT_TRUE(scene.Listeners().empty());
}

// ---- switching the texture type

constexpr int kTextureCmd = 0x4321;

class TxtTypeSwitchTest : public TxtHostTest {
protected:
    // The texture host does not know the id 0x4321, so it can reach the command just through the
    // registered name. A one-shot tool detaches after its work, which lets the next switch run it
    // again. The lookup answers for this id alone.
    void SetUp() override {
        TxtHostTest::SetUp();
        GetCmdNames()->AddCommand(kTextureCmd, "{CCC45131-1623-11D4-9975-0050DA1FF45A}");
        script.flags = VT_ONE_SHOT;
        TestTool::script = &script;
        factory = std::make_unique<VirtToolFactory>(nullptr, kTextureCmd, ToolFactoryFlags(TF_NONE),
                                                    ToolCtor<TestTool>());
        scene.SetToolFactoryLookup([this](int id) { return id == kTextureCmd ? factory.get() : nullptr; });
    }
    // The factory and its tool go while the script pointer is still set, since the tool reports
    // its end there. The host is released first, so it cannot run the command without a factory.
    void TearDown() override {
        txtHost = nullptr;
        factory.reset();
        TestTool::script = nullptr;
        TxtHostTest::TearDown();
    }
    int Runs() const { return int(std::count(script.log.begin(), script.log.end(), "work")); }

    ToolScript script;
    std::unique_ptr<VirtToolFactory> factory;
};

// The first switch leaves TXT_NONE, which has no textures to select, yet it still sends the notice
// and runs the command. The notice names the two scene objects and, as the last entry, the
// texture-host object.
TEST_F(TxtTypeSwitchTest, SwitchSelectsTheOldSlotNotifiesAndRunsTheCommand) {
    txtHost->SetTextureType(TXT_TEXTURE);
    EXPECT_EQ(txtHost->GetTextureType(), TXT_TEXTURE);
    EXPECT_EQ(Runs(), 1);
    // Nothing of the slot was left yet: no selection changed.
    EXPECT_EQ(ByName("tU")->selected, 0);
    ASSERT_EQ(scene.ObjsChanges().size(), 1u);
    EXPECT_EQ(scene.ObjsChanges()[0].channels, GetTxtSelectChannel());
    EXPECT_EQ(scene.ObjsChanges()[0].objs.size(), 3u);
    EXPECT_EQ(scene.ObjsChanges()[0].objs.back(), txtHost->GetTxtObject());
    EXPECT_EQ(txtHost->CountTxts(false, false), 3);

    // Drops the record of the first switch, so that exactly one change can be expected for the
    // second.
    scene.ClearRecords();
    txtHost->SetTextureType(TXT_LIGHTMAP);
    // Every texture of the slot left is selected now, the texture-host object's too.
    for (const char* name : {"tU", "tUX", "tS", "tX"})
        EXPECT_EQ(ByName(name)->selected, 1) << name;
    EXPECT_EQ(ByName("tL")->selected, 0);
    EXPECT_EQ(Runs(), 2);
    ASSERT_EQ(scene.ObjsChanges().size(), 1u);
    EXPECT_EQ(scene.ObjsChanges()[0].channels, GetTxtSelectChannel());
    // The notice reached the cache: the lists are those of the light maps.
    EXPECT_EQ(txtHost->CountTxts(false, false), 1);
    // tL is on the selected object, so both lists hold it, but it is not selected itself:
    // switching selects the textures of the slot that is left, not of the one entered.
    EXPECT_EQ(txtHost->CountTxts(true, false), 1);
    EXPECT_EQ(txtHost->CountSelTxts(false, true), 0);
}

TEST_F(TxtTypeSwitchTest, SameTypeDoesNothing) {
    txtHost->SetTextureType(TXT_TEXTURE);
    scene.ClearRecords();
    txtHost->SetTextureType(TXT_TEXTURE);
    // No call at all reaches the scene, so the comparison with the current type comes before the
    // selection and the notice.
    EXPECT_TRUE(scene.Calls().empty());
    EXPECT_EQ(Runs(), 1);
}

// Leaving the slot still selects its textures, tU included, but TXT_NONE has no command to run, so
// the count stays at 1 from the first switch.
TEST_F(TxtTypeSwitchTest, SwitchToNoneRunsNoCommand) {
    txtHost->SetTextureType(TXT_TEXTURE);
    txtHost->SetTextureType(TXT_NONE);
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(ByName("tS")->selected, 1);
    EXPECT_EQ(ByName("tU")->selected, 1);
    EXPECT_EQ(txtHost->CountTxts(false, true), 0);
}

} // namespace
} // namespace zel::test
