// The contour worker on a real thread over flat grids seen from +z through a test camera: null
// camera, unselected objects, hidden islands of 4 and 5 faces and a wholly hidden component,
// segments after the join, falloff weights, Cancel, a worker that cannot start, and GetGenCamera
// without a view.

#include "tests/meshedit/FreezerScene.h"
#include "tests/meshedit/TopViewCache.h"

#include "meshedit/ContourThread3.h"
#include "platform/core/ThreadStartSwitch.h"
#include "platform/core/camera/GenCamera.h"
#include "tests/support/CaseNames.h"
#include "tests/undo/UndoFakes.h"
#include "undo/ObjUndo.h"

#include <cmath>
#include <vector>

namespace zel::test {
namespace {

// Projects along -z: point (x, y), depth -1 - z; scale 0.1 (cut tolerance 0.01).
class TopCamera final : public GenCamera {
public:
    TRect<int> GetViewport() override { return TRect<int>{0, 0, 64, 64}; }
    float GetScale() override { return 0.1f; }
    // Eight pixels make one unit, with no offset and no flip of y: point (4, 2) lands on pixel
    // (32, 16), and PixelToPoint divides by the same 8 to get back. The 64 pixel viewport
    // therefore shows 0 to 8 on both axes, enough for the largest grid here, 4 x 4.
    void PointToWindow(const FPoint& p, float& x, float& y) override {
        x = p.x * 8.0f;
        y = p.y * 8.0f;
    }
    FPoint PixelToPoint(const IPoint& w) override { return FPoint(float(w.x) / 8.0f, float(w.y) / 8.0f); }
    bool ProjectMesh(DuTrans* obj, GenProjection& out) override {
        GenProjCache c;
        FillTopViewCache(obj, c);
        out.points = c.points;
        out.corners = c.corners;
        // With depths on, a corner at depth 0 counts as at the camera and its faces can be
        // skipped. Depth -1 - z keeps a grid at z = 0 in front.
        out.withDepths = true;
        return true;
    }
};

// The fake host with no active view (its own records that call as unused).
class ViewlessHost final : public FakeSceneHost {
public:
    SceneView* GetActiveView() override { return nullptr; }
};

// Hands the camera straight to DelayedInit, so the worker runs although the host has no view.
// Window points equal grid coordinates, which lets the tests write strokes and contours in grid
// units.
struct Worker : FreezerTest {
    std::unique_ptr<DuTrans> Selected(int nx, int ny) {
        auto o = MakeGrid(nx, ny);
        // DelayedInit keeps selected objects only; without this mark the worker would have nothing
        // to cut.
        o->selected = 1;
        return o;
    }
    ViewlessHost host;
    TopCamera camera;
};

TEST_F(Worker, NullCameraStartsNothing) {
    auto a = Selected(2, 2);
    DuTrans* objs[] = {a.get()};
    ContourThread3 t;
    t.DelayedInit(&host, nullptr, aryptr<DuTrans*>(objs, 1), false, true, SelectionType(1), true, false);
    EXPECT_FALSE(t.WorkerStartedQ());
    EXPECT_EQ(t.GetObjs().Count(), 0);
    // A record comes back even when nothing was started, so a caller can take it without asking
    // first.
    refptr<ObjUndo> u = t.GetUndo();
    ASSERT_TRUE(u);
}

TEST_F(Worker, CutsSelectedObjectsOnlyAndGetUndoTakesItBack) {
    // The meshes are declared before the thread object and the undo record, so they are destroyed
    // after both. That order matters because dropping a record gives faces and vertices back to
    // the mesh's pools.
    auto a = Selected(3, 3);
    auto b = MakeGrid(3, 3); // not selected
    const std::vector<double> beforeA = FullSnapshot(a.get()), beforeB = FullSnapshot(b.get());
    // The unselected grid comes first, so finding a at index 0 below shows that the list was
    // filtered and not just cut short.
    DuTrans* objs[] = {b.get(), a.get()};
    ContourThread3 t;
    t.DelayedInit(&host, &camera, aryptr<DuTrans*>(objs, 2), false, true, SelectionType(1), true, false);
    EXPECT_TRUE(t.WorkerStartedQ());
    EXPECT_EQ(t.GetWorkerPriority(), -1);
    // The two segments share the point (1.5, 1.7) and so form one stroke, which enters left of the
    // grid and leaves right of it.
    t.PushSegment(FPoint(-0.5f, 0.5f), FPoint(1.5f, 1.7f));
    t.PushSegment(FPoint(1.5f, 1.7f), FPoint(3.5f, 2.2f));
    // GetObjs joins the worker, and the priority goes from -1 to 1 with it. The mesh must not be
    // read on this thread before this call, as the worker may still be cutting it.
    aryptr<DuTrans*> kept = t.GetObjs();
    EXPECT_EQ(t.GetWorkerPriority(), 1);
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_EQ(kept[0], a.get());
    // A 3 x 3 grid starts with 3 * 3 * 2 = 18 faces, so more than 18 means that the stroke split
    // some.
    EXPECT_GT(a->GetNumFaces(), 18);
    EXPECT_TRUE(a->Invariant(true)) << a->InvariantMessage(true);
    EXPECT_EQ(FullSnapshot(b.get()), beforeB);
    t.PushSegment(FPoint(0, 2.5f), FPoint(3, 2.5f)); // after the join: never consumed
    // Counted after the late push, so the next check shows that GetUndo keeps the cut as it is and
    // does not pick up the waiting segment.
    const int facesAfter = a->GetNumFaces();
    refptr<ObjUndo> u = t.GetUndo();
    EXPECT_EQ(a->GetNumFaces(), facesAfter);
    EXPECT_EQ(t.GetObjs().Count(), 0);
    u->Undo(false);
    EXPECT_EQ(FullSnapshot(a.get()), beforeA);
    u->Redo(false);
    EXPECT_EQ(a->GetNumFaces(), facesAfter);
}

TEST_F(Worker, CancelRestoresMeshAndSelection) {
    auto a = Selected(3, 2);
    // Gives the operation a selection to lose: the last argument of DelayedInit below clears it
    // first, and Cancel has to bring it back. The snapshot is taken after this and before the
    // start.
    FaceById(a.get(), 0)->flags |= uint32_t(FACE_SELECTED);
    SelectVertsFromFaces(a.get());
    const std::vector<double> before = FullSnapshot(a.get());
    DuTrans* objs[] = {a.get()};
    ContourThread3 t;
    t.DelayedInit(&host, &camera, aryptr<DuTrans*>(objs, 1), false, true, SelectionType(1), true, true);
    t.PushSegment(FPoint(-0.5f, 0.3f), FPoint(3.5f, 1.6f));
    TAry<TAry<FPoint>> contours;
    contours.Add(TAry<FPoint>{FPoint(-1, -1), FPoint(2, -1), FPoint(2, 3), FPoint(-1, 3)});
    t.DoSelect(contours);
    // Makes sure there is something to take back; otherwise the comparison after Cancel would pass
    // on an untouched mesh.
    EXPECT_NE(FullSnapshot(a.get()), before);
    t.Cancel();
    EXPECT_EQ(FullSnapshot(a.get()), before);
}

TEST_F(Worker, AFailedStartStillCutsAtTheJoin) {
    auto a = Selected(2, 2);
    DuTrans* objs[] = {a.get()};
    // Must be in force before DelayedInit, which is where the thread would start.
    ScopedThreadStartFailure fail;
    ContourThread3 t;
    t.DelayedInit(&host, &camera, aryptr<DuTrans*>(objs, 1), false, true, SelectionType(1), true, false);
    EXPECT_FALSE(t.WorkerStartedQ());
    // No worker is there to take this segment, so it stays queued until GetObjs does the cutting
    // on the calling thread. The face count then rises above the 2 * 2 * 2 = 8 of the grid.
    t.PushSegment(FPoint(-0.5f, 0.5f), FPoint(2.5f, 1.2f));
    EXPECT_EQ(t.GetObjs().Count(), 1);
    EXPECT_GT(a->GetNumFaces(), 8);
    EXPECT_TRUE(a->Invariant(true)) << a->InvariantMessage(true);
    refptr<ObjUndo> u = t.GetUndo();
    u->Undo(false);
    EXPECT_EQ(a->GetNumFaces(), 8);
}

struct IslandRow {
    const char* name;
    int nx, ny;              // the grid
    std::vector<int> hidden; // face ids
    // Expected for every face listed in hidden: an island is shown or left hidden as a whole.
    bool staysHidden;
};

void PrintTo(const IslandRow& r, std::ostream* os) {
    *os << r.name;
}

class HiddenIsland : public Worker, public ::testing::WithParamInterface<IslandRow> {};

TEST_P(HiddenIsland, SmallIslandsBecomeVisible) {
    auto a = Selected(GetParam().nx, GetParam().ny);
    for (int id : GetParam().hidden)
        FaceById(a.get(), id)->flags |= FACE_HIDDEN;
    DuTrans* objs[] = {a.get()};
    ContourThread3 t;
    // Both the visibility pass and cutting are off, so the only hidden faces are the ones flagged
    // above and their ids stay valid for the check.
    t.DelayedInit(&host, &camera, aryptr<DuTrans*>(objs, 1), false, false, SelectionType(2), true, false);
    t.GetObjs();
    for (int id : GetParam().hidden)
        EXPECT_EQ((FaceById(a.get(), id)->flags & FACE_HIDDEN) != 0, GetParam().staysHidden) << id;
}

// In the 4 x 4 grid cells (1,1) and (2,1) are faces 10, 11, 12, 13; face 15 of cell (3,1) shares an
// edge with 12. The 1 x 2 grid hidden whole borders no visible face.
INSTANTIATE_TEST_SUITE_P(Cases, HiddenIsland,
                         ::testing::Values(IslandRow{"FourFaces", 4, 4, {10, 11, 12, 13}, false},
                                           IslandRow{"FiveFaces", 4, 4, {10, 11, 12, 13, 15}, true},
                                           IslandRow{"WholeComponent", 1, 2, {0, 1, 2, 3}, true}),
                         test::CaseName());

TEST_F(Worker, FalloffWeightsRunFromTheCut) {
    auto a = Selected(4, 1);
    DuTrans* objs[] = {a.get()};
    ContourThread3 t;
    t.DelayedInit(&host, &camera, aryptr<DuTrans*>(objs, 1), false, true, SelectionType(4), true, false);
    // Runs along x = 0.5 through the first cell only, beyond the strip at both ends, so it cuts
    // the bottom edge, the diagonal and the top edge.
    t.PushSegment(FPoint(0.5f, -0.5f), FPoint(0.5f, 1.5f));
    t.DoSelect(TAry<TAry<FPoint>>());
    const std::vector<float> w = RawWeights(a.get());
    // The 4 x 1 grid has 5 * 2 = 10 vertices with ids 0 to 9, so ids from 10 on belong to vertices
    // made by the cut, at distance 0 and weight 1.
    ASSERT_GT(int(w.size()), 10);
    for (int id = 10; id < int(w.size()); ++id)
        EXPECT_FLOAT_EQ(w[std::size_t(id)], 1.0f) << id; // made by the cut
    float lowest = 1.0f;
    for (float x : w) {
        EXPECT_FALSE(std::isnan(x));
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
        lowest = std::min(lowest, x);
    }
    // The column x = 4 lies 3.5 from the cut, the largest distance, and gets 1 - 3.5 / 3.5 = 0.
    // Column 0, at 0.5, gets about 0.86.
    EXPECT_FLOAT_EQ(lowest, 0.0f); // the farthest vertex
    t.GetUndo();
}

TEST_F(Worker, GetGenCameraWithoutViewIsNull) {
    // The casts choose between the view and the host overload; a bare nullptr would fit both.
    EXPECT_EQ(GetGenCamera(static_cast<SceneView*>(nullptr)), nullptr);
    EXPECT_EQ(GetGenCamera(static_cast<SceneHost*>(nullptr)), nullptr);
    EXPECT_EQ(GetGenCamera(&host), nullptr); // the fake host has no active view
}

} // namespace
} // namespace zel::test
