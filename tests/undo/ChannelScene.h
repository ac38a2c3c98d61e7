#pragma once
// A scene for the tests of the channel records, smart undo and the replace records: real meshes of
// the mesh model in the headless host's scene, a real undo host, and counted textures that the
// fixture keeps alive.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/RefPtr.h"
#include "platform/core/Subsystem.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshCopy.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/host/HostScene.h"
#include "tests/support/SmallMeshes.h"
#include "undo/IUndoHost.h"

namespace zel::test {

// Initialises the subsystems (the object channels, then the undo registry) once per process.
inline void InitSubsystemsOnce() {
    static const bool done = GetSubsystemManager().InitializeAll();
    (void)done;
}

// A quad of two triangles (face ids 0 and 1) with `parts` parts named "p0", "p1", ...; face i
// uses part i % parts.
inline std::unique_ptr<DuTrans> MakeQuad(int parts) {
    std::unique_ptr<DuTrans> obj = MakeUnitQuad();
    for (int p = 0; p < parts; ++p)
        obj->parts.AddPart().name = cstring("p" + std::to_string(p));
    if (parts > 0)
        for (int f = 0; f < 2; ++f)
            obj->parts.faceParts.Add(uint32_t(f % parts));
    return obj;
}

// The scene: objects owned by the fixture (unless given away), the host scene and its undo host.
class ChannelScene : public ::testing::Test {
protected:
    void SetUp() override {
        InitSubsystemsOnce();
        undoHost = CreateUndoHost();
        scene.SetUndoHost(undoHost);
    }
    void TearDown() override {
        objs.clear();
        undoHost = nullptr;
    }

    // A new quad in the scene.
    DuTrans* AddQuad(int parts = 1) {
        objs.push_back(MakeQuad(parts));
        scene.AddObject(objs.back().get());
        return objs.back().get();
    }
    // A new texture named `name`, kept alive by the fixture.
    TxtInfo* NewTxt(const char* name) {
        refptr<TxtInfo> t(new TxtInfo);
        t->name = name;
        txts.push_back(t);
        return t.get();
    }
    aryptr<DuTrans*> All() {
        list.clear();
        for (auto& o : objs)
            list.push_back(o.get());
        return aryptr<DuTrans*>(list.data(), int(list.size()));
    }

    host::HostScene scene;
    refptr<IUndoHost> undoHost;
    std::vector<refptr<TxtInfo>> txts; // declared before objs: objects release their textures first
    std::vector<std::unique_ptr<DuTrans>> objs;
    std::vector<DuTrans*> list;
};

// A scene that owns its objects (made with new): at the end the undo list is emptied first (records
// delete the objects they own), then whatever is in the scene is deleted. CountObjs counts an
// object for the history property only when it carries a history.
class OwningScene : public ChannelScene {
protected:
    void SetUp() override {
        ChannelScene::SetUp();
        scene.SetPropertyTest([](DuTrans* o, QFlags<_PropMaskEnum, unsigned int> props) {
            return !props.AnyQ(PROP_HISTORY) || o->GetHistory() != nullptr;
        });
    }
    void TearDown() override {
        undoHost->Clear();
        for (DuTrans* o : scene.Objects())
            delete o;
        ChannelScene::TearDown();
    }
    DuTrans* InScene(DuTrans* o, bool selected = false) {
        scene.AddObject(o, selected); // sets the object's selected flag
        return o;
    }
    bool InSceneQ(DuTrans* o) {
        auto now = scene.Objects();
        return std::find(now.begin(), now.end(), o) != now.end();
    }
};

} // namespace zel::test
