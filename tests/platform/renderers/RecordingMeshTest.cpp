// The mesh-drawing half of the recording renderer: line lists with their colours, packed colours,
// the switchable state, the free DrawWireFace, and drawing an object through a hook or without one.

#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/RecordingRenderer.h"
#include "platform/renderers/VirtRenderHook.h"
#include "tests/support/SmallMeshes.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel {
namespace {

using Kind = RecordingRenderer::MeshKind;

VRVert At(float x, float y, float z) {
    VRVert v;
    v.position = FVector(x, y, z);
    return v;
}

TEST(RecordingMeshTest, LineListPairsFullAndPositionVerticesWithTheirColours) {
    RecordingRenderer r;
    const float red[4] = {1, 0, 0, 1};
    r.BeginLineList();
    r.SetColor(red);
    r.AddVerts(At(0, 0, 0), At(1, 0, 0), 0);
    r.SetPackedColor(0x0000FF00); // green, alpha 0
    r.AddVertPos(FVector(1, 0, 0));
    r.AddVert(At(1, 1, 0), 0);
    r.EndLineList();
    ASSERT_EQ(r.ListLines().size(), 2u);
    EXPECT_EQ(r.ListLines()[1].a, FVector(1, 0, 0));
    EXPECT_EQ(r.ListLines()[1].b, FVector(1, 1, 0));
    EXPECT_EQ(r.ListLines()[0].colorA[0], 1.0f);
    EXPECT_EQ(r.ListLines()[1].colorB[1], 1.0f);
    EXPECT_EQ(r.ListLines()[1].colorB[3], 0.0f);
    float now[4];
    r.GetColor(now);
    EXPECT_EQ(now[1], 1.0f);
    EXPECT_EQ(r.MeshCallsOf(Kind::PackedColor)[0].packed, 0x0000FF00u);
}

TEST(RecordingMeshTest, SwitchableStateAndModeAreKept) {
    RecordingRenderer r;
    EXPECT_TRUE(r.DepthTestQ());
    r.DepthTestOff();
    EXPECT_FALSE(r.DepthTestQ());
    r.DepthTestOn();
    EXPECT_TRUE(r.DepthTestQ());
    r.SetMode(2);
    EXPECT_EQ(r.GetMode(), 2);
    EXPECT_EQ(r.MeshCalls().size(), 3u);
}

TEST(RecordingMeshTest, FreeDrawWireFaceDrawsTheFlaggedEdges) {
    RecordingRenderer r;
    VRVert v[3] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
    r.BeginLineList();
    DrawWireFace(r, nullptr, v, 0, 1 | 4); // opposite corners 0 and 2: edges 1-2 and 0-1
    r.EndLineList();
    ASSERT_EQ(r.ListLines().size(), 2u);
    EXPECT_EQ(r.ListLines()[0].a, v[1].position);
    EXPECT_EQ(r.ListLines()[0].b, v[2].position);
    EXPECT_EQ(r.ListLines()[1].a, v[0].position);
    EXPECT_EQ(r.ListLines()[1].b, v[1].position);
}

// A hook that records what it is handed and scribbles over the copies.
class ScribblingHook : public VirtRenderHook {
public:
    void PrepareHook(VirtRenderer&, int fmt) override { prepared = fmt; }
    void DrawFace(DuFace*, VRVert* const v) override {
        seen.push_back(v[0].position);
        v[0].position = FVector(99, 99, 99);
    }
    void DrawSeg(VRVert&, VRVert&) override {}
    void BeginWireFaces() override { wire++; }
    void DrawWireFace(DuFace*, VRVert* const, int edges) override { edgeFlags = edges; }
    void EndWireFaces() override { wire++; }
    int prepared = -1, wire = 0, edgeFlags = 0;
    std::vector<FVector> seen;
};

TEST(RecordingMeshTest, DrawObjectHandsTheHookFreshCopies) {
    auto obj = test::MakeUnitQuad();
    RecordingRenderer r;
    ScribblingHook hook;
    r.SetHook(&hook);
    r.DrawObject(*obj, VRVERT_NORMAL, false, FACE_REMOVED);
    EXPECT_EQ(hook.prepared, VRVERT_NORMAL);
    ASSERT_EQ(hook.seen.size(), 2u);
    EXPECT_EQ(hook.seen[1], obj->verts[0]); // face 1 starts at vertex 0 too: not the scribble
    r.DrawObject(*obj, 0, true, FACE_REMOVED);
    EXPECT_EQ(hook.wire, 2);
    EXPECT_EQ(hook.edgeFlags, 7);
    // Without a hook: the triangles themselves.
    r.SetHook(nullptr);
    r.Clear();
    r.DrawObject(*obj, 0, false, FACE_REMOVED);
    EXPECT_EQ(r.MeshCallsOf(Kind::Triangle).size(), 2u);
}

} // namespace
} // namespace zel
