// The contour worker on the headless host, with the real thread and a perspective camera reached
// through the scene's active view: real occluders and the island pass, back faces by the view's
// "two_sided", the three ways of selecting, falloff weights, a worker that cannot start, Cancel and
// the kept record (mesh, selection and progressive history), what goes back to the pools, every
// missing link of GetGenCamera, and the profiling timers.

#include "tests/meshedit/FreezerScene.h"

#include "framework/ViewPane.h"
#include "framework/ViewPrefs.h"
#include "meshedit/ContourThread3.h"
#include "meshedit/ContourThreadUndo.h"
#include "platform/core/ThreadStartSwitch.h"
#include "platform/core/Timers.h"
#include "platform/core/camera/PerspCamera.h"
#include "platform/host/HostPane3D.h"
#include "platform/host/HostScene.h"
#include "platform/host/HostView.h"
#include "tests/support/CaseNames.h"
#include "tests/support/GridMeshes.h"
#include "tests/support/StubHistory.h"
#include "undo/ObjUndo.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zel::test {
namespace {

using host::HostPane3D;
using host::HostScene;
using host::HostView;

// A grid of unit squares at height z from (x0, y0) (tests/support/GridMeshes.h).
std::unique_ptr<DuTrans> Grid(int nx, int ny, float x0, float y0, float z, bool flipped = false) {
    return MakeGridAt(nx, ny, FVector(x0, y0, z), flipped);
}

// The rectangle [x0, x1] x [y0, y1] at height z as two faces facing +z.
std::unique_ptr<DuTrans> Slab(float x0, float y0, float x1, float y1, float z) {
    auto obj = Grid(1, 1, 0, 0, z);
    for (FVector& p : obj->verts)
        p = FVector(p.x == 0 ? x0 : x1, p.y == 0 ? y0 : y1, z);
    obj->GeometryChanged();
    return obj;
}

// The vertices made since the object had `span` vertex ids whose x lies strictly between x0 and x1.
int NewVertsBetween(DuTrans* obj, int span, float x0, float x1) {
    int n = 0;
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        if (v->id >= span && obj->verts[v->id].x > x0 && obj->verts[v->id].x < x1) ++n;
    return n;
}

// The two faces of square (i, j) of a grid nx squares wide.
std::vector<int> CellFaces(int nx, int i, int j) {
    const int k = j * nx + i;
    return {2 * k, 2 * k + 1};
}

bool HiddenQ(DuTrans* obj, int id) {
    DuFace* f = FaceById(obj, id);
    return f && (f->flags & FACE_HIDDEN) != 0;
}

std::set<int> SelectedFaces(DuTrans* obj) {
    std::set<int> ids;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        if (f->flags & uint32_t(FACE_SELECTED)) ids.insert(f->id);
    return ids;
}

// Selects the faces of squares (1, 1) to (2, 2) of an 8-wide grid and their vertices: vertex (2, 2)
// alone has every face around it selected (weight 1).
void SelectBlock(DuTrans* obj) {
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i)
            for (int id : CellFaces(8, i, j))
                FaceById(obj, id)->flags |= uint32_t(FACE_SELECTED);
    SelectVertsFromFaces(obj);
}
const std::set<int> kBlockFaces{18, 19, 20, 21, 34, 35, 36, 37};
constexpr int kBlockVertex = 2 * 9 + 2;

// The face and vertex records of the object's pools not given back (in the lists or out of them).
struct PoolUse {
    int faces = 0, verts = 0;
    bool operator==(const PoolUse& b) const { return faces == b.faces && verts == b.verts; }
};
void PrintTo(const PoolUse& p, std::ostream* os) {
    *os << p.faces << " faces, " << p.verts << " vertices";
}
PoolUse InUse(DuTrans* obj) {
    PoolUse u;
    obj->ForEachFaceRecord([&](DuFace*) { ++u.faces; });
    obj->ForEachVertRecord([&](DuVert*) { ++u.verts; });
    return u;
}
PoolUse Live(DuTrans* obj) {
    return PoolUse{obj->GetNumFaces(), obj->GetNumVerts()};
}

// The flag bits that face and vertex records of the object carry (in the lists, hidden, or held by
// undo records) although no one holds them.
uint32_t StrayFaceBits(DuTrans* obj) {
    uint32_t bits = 0;
    obj->ForEachFaceRecord([&](DuFace* f) { bits |= f->flags; });
    return bits & ~obj->UsedFaceFlags();
}
uint32_t StrayVertBits(DuTrans* obj) {
    uint32_t bits = 0;
    obj->ForEachVertRecord([&](DuVert* v) { bits |= v->flags; });
    return bits & ~obj->UsedVertFlags();
}

// A closed axis-aligned rectangle as a contour.
TAry<TAry<FPoint>> Rectangle(FPoint lo, FPoint hi) {
    TAry<TAry<FPoint>> c;
    c.Add(TAry<FPoint>{lo, FPoint(hi.x, lo.y), hi, FPoint(lo.x, hi.y)});
    return c;
}

// The headless host: a scene whose active view's pane projects through a perspective camera, the eye
// at (4, 4, 10) looking down -z, 12.8 window pixels per world unit at z = 0 over a 128 x 128
// viewport. The floor is an 8 x 8 grid of unit squares at z = 0 (selected); an occluder at z = 1
// covers the floor's squares whose shadow (scaled by 10 / 9 about (4, 4)) contains them.
struct HostWorker : FreezerTest {
    void SetUp() override {
        FreezerTest::SetUp();
        PerspCameraParams p;
        p.viewport = TRect<int>(0, 0, 128, 128);
        p.eye = FVector(4, 4, 10);
        p.focal = 128.0f;
        p.centre = FPoint(64, 64);
        camera = new PerspCamera(p);
        pane = new HostPane3D;
        pane->SetGenCamera(camera.get());
        view.SetViewPrefs(&prefs);
        view.SetActivePane(pane.get());
        scene.AddView(&view);
    }
    void TearDown() override { view.SetActivePane(nullptr); }

    // The projected point of the world point (x, y, z).
    FPoint At(float x, float y, float z = 0) const {
        const FVector q = camera->ProjectWorld(FVector(x, y, z));
        return FPoint(q.x, q.y);
    }
    TAry<TAry<FPoint>> WorldRectangle(float x0, float y0, float x1, float y1) const {
        return Rectangle(At(x0, y0), At(x1, y1));
    }
    void Start(ContourThread3& t, std::vector<DuTrans*> objs, bool visibility, bool cut, unsigned type,
               bool clearFirst = false) {
        for (DuTrans* o : objs)
            scene.AddObject(o, o->selected != 0);
        t.DelayedInit(&scene, GetGenCamera(&scene), aryptr<DuTrans*>(objs.data(), int(objs.size())),
                      visibility, cut, SelectionType(type), true, clearFirst);
    }
    // A straight stroke across the floor at world height y, pushed as two segments.
    void StrokeAcross(ContourThread3& t, float y) {
        t.PushSegment(At(-0.5f, y), At(4.1f, y));
        t.PushSegment(At(4.1f, y), At(8.5f, y));
    }
    std::unique_ptr<DuTrans> Floor() {
        auto o = Grid(8, 8, 0, 0, 0);
        o->selected = 1;
        return o;
    }

    refptr<PerspCamera> camera;
    refptr<HostPane3D> pane;
    ViewPrefs prefs;
    HostScene scene;
    HostView view{&scene};
};

// --- occluders and the island pass

struct OccluderRow {
    const char* name;
    float x0, y0, x1, y1;       // the occluder at z = 1
    std::vector<IPoint> hidden; // floor squares hidden after the preparation
    std::vector<IPoint> shown;  // floor squares visible after it
};
void PrintTo(const OccluderRow& r, std::ostream* os) {
    *os << r.name;
}

class Occluders : public HostWorker, public ::testing::WithParamInterface<OccluderRow> {};

TEST_P(Occluders, AnUnselectedOccluderHidesTheFloorBehindItUnlessAnIslandIsSmall) {
    const OccluderRow& r = GetParam();
    auto floor = Floor();
    auto occluder = Slab(r.x0, r.y0, r.x1, r.y1, 1); // not selected
    const std::vector<double> occluderBefore = FullSnapshot(occluder.get());
    ContourThread3 t;
    Start(t, {floor.get(), occluder.get()}, true, false, CONTOUR_SELECT_VERTICES);
    aryptr<DuTrans*> kept = t.GetObjs();
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_EQ(kept[0], floor.get());
    for (const IPoint& c : r.hidden)
        for (int id : CellFaces(8, c.x, c.y))
            EXPECT_TRUE(HiddenQ(floor.get(), id)) << "square " << c.x << "," << c.y;
    for (const IPoint& c : r.shown)
        for (int id : CellFaces(8, c.x, c.y))
            EXPECT_FALSE(HiddenQ(floor.get(), id)) << "square " << c.x << "," << c.y;
    EXPECT_EQ(FullSnapshot(occluder.get()), occluderBefore); // in front: nothing of it is hidden
}

// Shadows: [2, 6] covers squares 2..5 (32 faces); [2.9, 4.1] covers square (3, 3) alone (2 faces);
// [2.9, 5.1] x [2.9, 4.1] squares (3, 3) and (4, 3) (4 faces); [2.9, 6.1] x [2.9, 4.1] squares 3..5 of
// row 3 (6 faces). Squares partly outside a shadow own pixels and stay visible.
INSTANTIATE_TEST_SUITE_P(
    Cases, Occluders,
    ::testing::Values(OccluderRow{"LargeRegionStaysHidden",
                                  2,
                                  2,
                                  6,
                                  6,
                                  {{2, 2}, {3, 3}, {5, 5}, {2, 5}},
                                  {{0, 0}, {1, 3}, {6, 4}, {3, 1}}},
                      OccluderRow{"TwoFaceIslandShows", 2.9f, 2.9f, 4.1f, 4.1f, {}, {{3, 3}, {2, 3}, {4, 4}}},
                      OccluderRow{"FourFaceIslandShows", 2.9f, 2.9f, 5.1f, 4.1f, {}, {{3, 3}, {4, 3}}},
                      OccluderRow{"SixFaceRegionStaysHidden",
                                  2.9f,
                                  2.9f,
                                  6.1f,
                                  4.1f,
                                  {{3, 3}, {4, 3}, {5, 3}},
                                  {{2, 3}, {6, 3}, {4, 4}}}),
    test::CaseName());

struct CutRow {
    const char* name;
    bool visibility;
    bool behindCut; // the squares behind the occluder are cut
};
void PrintTo(const CutRow& r, std::ostream* os) {
    *os << r.name;
}

class HiddenCut : public HostWorker, public ::testing::WithParamInterface<CutRow> {};

TEST_P(HiddenCut, FacesBehindAnOccluderAreCutOnlyWithoutVisibility) {
    auto floor = Floor();
    auto occluder = Grid(4, 4, 2, 2, 1);
    ContourThread3 t;
    Start(t, {occluder.get(), floor.get()}, GetParam().visibility, true, CONTOUR_SELECT_FACES);
    StrokeAcross(t, 4.5f); // row 4 of the floor
    ASSERT_EQ(t.GetObjs().Count(), 1);
    // Inside the shadow, away from its border: squares 3 and 4 of the row; in the open: 0 and 7.
    EXPECT_EQ(NewVertsBetween(floor.get(), 81, 3, 5) > 0, GetParam().behindCut);
    EXPECT_GT(NewVertsBetween(floor.get(), 81, 0, 1), 0);
    EXPECT_GT(NewVertsBetween(floor.get(), 81, 7, 8), 0);
    EXPECT_TRUE(floor->Invariant(true)) << floor->InvariantMessage(true);
    t.GetUndo();
}

INSTANTIATE_TEST_SUITE_P(Cases, HiddenCut,
                         ::testing::Values(CutRow{"WithVisibility", true, false},
                                           CutRow{"WithoutVisibility", false, true}),
                         test::CaseName());

struct SidedRow {
    const char* name;
    bool twoSided;
    bool cut;
};
void PrintTo(const SidedRow& r, std::ostream* os) {
    *os << r.name;
}

class BackFaces : public HostWorker, public ::testing::WithParamInterface<SidedRow> {};

TEST_P(BackFaces, AreCulledUnlessTheViewShowsThem) {
    auto away = Grid(8, 8, 0, 0, 0, true); // faces away from the eye
    away->selected = 1;
    const int before = away->GetNumFaces();
    prefs.twoSided = GetParam().twoSided;
    ContourThread3 t;
    Start(t, {away.get()}, true, true, CONTOUR_SELECT_FACES);
    StrokeAcross(t, 4.5f);
    t.GetObjs();
    EXPECT_EQ(away->GetNumFaces() > before, GetParam().cut);
    EXPECT_EQ(HiddenQ(away.get(), 0), !GetParam().twoSided); // a whole hidden surface stays hidden
    t.GetUndo();
}

INSTANTIATE_TEST_SUITE_P(Cases, BackFaces,
                         ::testing::Values(SidedRow{"OneSided", false, false},
                                           SidedRow{"TwoSided", true, true}),
                         test::CaseName());

// --- the ways of selecting

TEST_F(HostWorker, VerticesInsideAreSelectedButNotThoseOnlyHiddenFacesHold) {
    auto floor = Floor();
    auto occluder = Grid(4, 4, 2, 2, 1); // hides squares 2..5 in both directions
    ContourThread3 t;
    Start(t, {floor.get(), occluder.get()}, true, false, CONTOUR_SELECT_VERTICES);
    t.DoSelect(WorldRectangle(0.5f, 0.5f, 7.5f, 3.5f)); // vertices 1..7 of rows 1..3
    const std::vector<float> w = RawWeights(floor.get());
    ASSERT_EQ(int(w.size()), 81);
    // Vertices (3, 3), (4, 3) and (5, 3) only touch hidden squares.
    const std::set<IPoint, bool (*)(const IPoint&, const IPoint&)> onlyHidden(
        {{3, 3}, {4, 3}, {5, 3}},
        [](const IPoint& a, const IPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i) {
            const bool inside = i >= 1 && i <= 7 && j >= 1 && j <= 3;
            const bool want = inside && !onlyHidden.count(IPoint(i, j));
            EXPECT_EQ(w[std::size_t(j * 9 + i)], want ? 1.0f : 0.0f) << i << "," << j;
        }
    refptr<ObjUndo> u = t.GetUndo();
    EXPECT_TRUE(u->GetChannels().AnyQ(GetVertSelChannel()));
    u->Undo(false);
    for (float x : RawWeights(floor.get()))
        EXPECT_EQ(x, 0.0f);
}

struct FullRow {
    const char* name;
    bool occluded;
    std::set<int> selected;
};
void PrintTo(const FullRow& r, std::ostream* os) {
    *os << r.name;
}

class WholeFaces : public HostWorker, public ::testing::WithParamInterface<FullRow> {};

TEST_P(WholeFaces, WithoutACutFacesWhollyInsideAndVisibleAreSelected) {
    auto floor = Floor();
    auto occluder = Grid(4, 4, 2, 2, 1);
    std::vector<DuTrans*> objs{floor.get()};
    if (GetParam().occluded) objs.push_back(occluder.get());
    ContourThread3 t;
    Start(t, objs, true, false, CONTOUR_SELECT_FACES);
    t.DoSelect(WorldRectangle(0.5f, 1.5f, 3.5f, 3.5f)); // squares (1, 2) and (2, 2) lie wholly inside
    EXPECT_EQ(SelectedFaces(floor.get()), GetParam().selected);
    EXPECT_EQ(floor->GetNumFaces(), 128); // nothing was cut
    t.GetUndo();
}

// Square (1, 2) is faces 34 and 35, square (2, 2) (behind the occluder) 36 and 37.
INSTANTIATE_TEST_SUITE_P(Cases, WholeFaces,
                         ::testing::Values(FullRow{"InTheOpen", false, {34, 35, 36, 37}},
                                           FullRow{"BehindAnOccluder", true, {34, 35}}),
                         test::CaseName());

TEST_F(HostWorker, FalloffWeightsFallLinearlyWithTheDistanceFromTheCut) {
    auto strip = Grid(4, 1, 0, 0, 0);
    strip->selected = 1;
    ContourThread3 t;
    Start(t, {strip.get()}, false, true, CONTOUR_SELECT_FALLOFF);
    t.PushSegment(At(0.5f, -0.5f), At(0.5f, 1.5f));
    t.DoSelect(TAry<TAry<FPoint>>());
    const std::vector<float> w = RawWeights(strip.get());
    ASSERT_EQ(int(w.size()), 13); // 10 vertices and 3 made on x = 0.5
    // Along the edges, columns 0 to 4 lie 0.5, 0.5, 1.5, 2.5 and 3.5 from the cut; weight 1 - d / 3.5.
    const float want[5] = {1 - 0.5f / 3.5f, 1 - 0.5f / 3.5f, 1 - 1.5f / 3.5f, 1 - 2.5f / 3.5f, 0};
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 4; ++i)
            EXPECT_NEAR(w[std::size_t(j * 5 + i)], want[i], 1e-5f) << i << "," << j;
    for (int id = 10; id < 13; ++id)
        EXPECT_EQ(w[std::size_t(id)], 1.0f) << id;
    t.GetUndo();
}

TEST_F(HostWorker, FalloffWithoutACutChangesNothingAndNestsNothing) {
    for (bool cut : {true, false}) {
        auto floor = Floor();
        SelectBlock(floor.get());
        const std::vector<float> before = RawWeights(floor.get());
        ASSERT_EQ(before[kBlockVertex], 1.0f);
        ContourThread3 t;
        Start(t, {floor.get()}, false, cut, CONTOUR_SELECT_FALLOFF);
        t.DoSelect(WorldRectangle(0.5f, 0.5f, 3.5f, 3.5f));
        // (The operation's own face flag may stay on faces; the selection is what counts.)
        EXPECT_EQ(RawWeights(floor.get()), before) << cut;
        EXPECT_EQ(SelectedFaces(floor.get()), kBlockFaces) << cut;
        EXPECT_EQ(floor->GetNumFaces(), 128) << cut;
        refptr<ObjUndo> u = t.GetUndo();
        EXPECT_FALSE(u->GetChannels().AnyQ(GetVertSelChannel())) << cut;
    }
}

// --- a worker that cannot start

TEST_F(HostWorker, AFailedStartPreparesAtOnceAndSelectsAtTheJoin) {
    auto floor = Floor();
    SelectBlock(floor.get());
    const std::vector<double> before = FullSnapshot(floor.get());
    ScopedThreadStartFailure fail;
    ContourThread3 t;
    Start(t, {floor.get()}, true, false, CONTOUR_SELECT_FACES, true);
    EXPECT_FALSE(t.WorkerStartedQ());
    EXPECT_TRUE(RawWeights(floor.get()).empty()); // cleared first, on this thread, already
    EXPECT_TRUE(SelectedFaces(floor.get()).empty());
    t.DoSelect(WorldRectangle(0.5f, 1.5f, 3.5f, 3.5f));
    EXPECT_EQ(SelectedFaces(floor.get()), (std::set<int>{34, 35, 36, 37}));
    refptr<ObjUndo> u = t.GetUndo();
    u->Undo(false);
    EXPECT_EQ(FullSnapshot(floor.get()), before);
}

TEST_F(HostWorker, AFailedStartThenCancelCutsNothing) {
    auto floor = Floor();
    const std::vector<double> before = FullSnapshot(floor.get());
    ScopedThreadStartFailure fail;
    ContourThread3 t;
    Start(t, {floor.get()}, false, true, CONTOUR_SELECT_FACES);
    StrokeAcross(t, 4.5f);
    t.Cancel();
    EXPECT_EQ(FullSnapshot(floor.get()), before);
}

// --- Cancel, the kept record and the pools

struct HistoryScene : HostWorker {
    // The floor with an owned history (counting its deletions) and a selected block.
    std::unique_ptr<DuTrans> FloorWithHistory() {
        auto o = Floor();
        history = new StubHistory(StubHistory::kStubType, &deaths);
        o->SetHistory(history, true);
        SelectBlock(o.get());
        return o;
    }
    // Cut mode with clear selection first: the history deletion, the cut and both selection changes
    // are recorded.
    void Operate(ContourThread3& t, std::vector<DuTrans*> objs) {
        Start(t, objs, true, true, CONTOUR_SELECT_FACES, true);
        StrokeAcross(t, 4.5f);
        t.PushSegment(At(8.5f, 4.5f), At(8.5f, 6.5f));
        t.PushSegment(At(8.5f, 6.5f), At(-0.5f, 6.2f));
        t.DoSelect(WorldRectangle(-0.5f, 4.5f, 8.5f, 6.3f));
    }
    VirtHistory* history = nullptr;
    int deaths = 0;
};

TEST_F(HistoryScene, CancelRestoresMeshSelectionAndHistory) {
    auto floor = FloorWithHistory();
    const std::vector<double> before = FullSnapshot(floor.get());
    const PoolUse poolsBefore = InUse(floor.get());
    {
        ContourThread3 t;
        Operate(t, {floor.get()});
        EXPECT_EQ(floor->GetHistory(), nullptr);
        EXPECT_NE(FullSnapshot(floor.get()), before);
        EXPECT_FALSE(SelectedFaces(floor.get()).empty());
        t.Cancel();
        EXPECT_EQ(FullSnapshot(floor.get()), before);
        EXPECT_EQ(floor->GetHistory(), history);
        EXPECT_EQ(SelectedFaces(floor.get()), kBlockFaces);
        EXPECT_EQ(RawWeights(floor.get())[kBlockVertex], 1.0f);
        EXPECT_TRUE(floor->Invariant(true)) << floor->InvariantMessage(true);
    } // dropping the cancelled operation gives its new faces and vertices back
    EXPECT_EQ(InUse(floor.get()), poolsBefore);
    EXPECT_EQ(deaths, 0); // the object owns its history again
    floor.reset();
    EXPECT_EQ(deaths, 1);
}

TEST_F(HistoryScene, TheKeptRecordUndoesRedoesAndRestoresEveryObject) {
    auto floor = FloorWithHistory();
    auto second = Grid(2, 2, 5.2f, 5.0f, 0); // on the stroke's second segment
    second->selected = 1;
    const std::vector<double> before = FullSnapshot(floor.get()), beforeSecond = FullSnapshot(second.get());
    ContourThread3 t;
    Operate(t, {floor.get(), second.get()});
    const std::vector<double> after = FullSnapshot(floor.get()), afterSecond = FullSnapshot(second.get());
    ASSERT_NE(afterSecond, beforeSecond);
    refptr<ObjUndo> u = t.GetUndo();
    EXPECT_EQ(t.GetObjs().Count(), 0);
    auto* record = dynamic_cast<ContourThreadUndo*>(u.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetObjs().Count(), 2);
    EXPECT_TRUE(record->DoneQ());
    EXPECT_EQ(record->GetHost(), &scene);

    // The channels: the cut, the deleted history and the selection changes.
    const ObjMask channels = u->GetChannels();
    EXPECT_TRUE(channels.AnyQ(OBJ_TOPOLOGY));
    EXPECT_TRUE(channels.AnyQ(OBJ_RESOLUTION));
    EXPECT_TRUE(channels.AnyQ(GetVertSelChannel()));
    ObjMask recorders;
    for (ObjActionRecorderImpl* rec : record->GetValues())
        recorders |= rec->GetChannels();
    EXPECT_EQ(channels, recorders);

    // The memory: the two lists as the base counts them, plus each recorder and its own memory.
    double used = 0, allocated = 0, blocks = 0;
    u->AddMemUsage(used, allocated, blocks);
    double wantUsed = 0, wantAllocated = 0, wantBlocks = 0;
    record->ObjKeyedUndo<ObjActionRecorderImpl*>::AddMemUsage(wantUsed, wantAllocated, wantBlocks);
    EXPECT_EQ(wantBlocks, 2.0);
    for (ObjActionRecorderImpl* rec : record->GetValues()) {
        wantUsed += double(sizeof(ObjActionRecorderImpl));
        wantAllocated += double(sizeof(ObjActionRecorderImpl));
        wantBlocks += 1.0;
        rec->AddMemUsage(wantUsed, wantAllocated, wantBlocks);
    }
    EXPECT_EQ(used, wantUsed);
    EXPECT_EQ(allocated, wantAllocated);
    EXPECT_EQ(blocks, wantBlocks);

    // Undo with notice: both objects as before, the history back, the host told.
    scene.ClearRecords();
    u->Undo(true);
    EXPECT_EQ(FullSnapshot(floor.get()), before);
    EXPECT_EQ(FullSnapshot(second.get()), beforeSecond);
    EXPECT_EQ(floor->GetHistory(), history);
    ASSERT_FALSE(scene.ObjsChanges().empty());
    EXPECT_EQ(scene.ObjsChanges().back().objs, (std::vector<DuTrans*>{floor.get(), second.get()}));
    // Redo: as after the operation, the history deleted again.
    u->Redo(true);
    EXPECT_EQ(FullSnapshot(floor.get()), after);
    EXPECT_EQ(FullSnapshot(second.get()), afterSecond);
    EXPECT_EQ(floor->GetHistory(), nullptr);
    // Restore on a done record undoes every recorder and leaves it done; again it changes nothing.
    u->Restore(false);
    EXPECT_TRUE(record->DoneQ());
    EXPECT_EQ(FullSnapshot(floor.get()), before);
    EXPECT_EQ(floor->GetHistory(), history);
    u->Restore(false);
    EXPECT_EQ(FullSnapshot(floor.get()), before);
    EXPECT_TRUE(floor->Invariant(true)) << floor->InvariantMessage(true);
    EXPECT_TRUE(second->Invariant(true)) << second->InvariantMessage(true);
    EXPECT_EQ(deaths, 0);
}

TEST_F(HistoryScene, RestoreOnAnUndoneRecordChangesNothing) {
    auto floor = FloorWithHistory();
    const std::vector<double> before = FullSnapshot(floor.get());
    ContourThread3 t;
    Operate(t, {floor.get()});
    refptr<ObjUndo> u = t.GetUndo();
    u->Undo(false);
    u->Restore(false);
    EXPECT_EQ(FullSnapshot(floor.get()), before);
    EXPECT_EQ(floor->GetHistory(), history);
    u->Redo(false); // the recorders were not touched by Restore: redo still works
    EXPECT_EQ(floor->GetHistory(), nullptr);
}

enum class Drop { Done, Undone, Redone };

struct DropRow {
    const char* name;
    Drop state;
    bool kept;        // false: the operation is cancelled instead
    bool recordFirst; // the kept record is dropped before the operation
};
void PrintTo(const DropRow& r, std::ostream* os) {
    *os << r.name;
}

class Pools : public HistoryScene, public ::testing::WithParamInterface<DropRow> {};

TEST_P(Pools, DroppingGivesBackExactlyWhatIsHeld) {
    auto floor = Floor();
    const PoolUse before = InUse(floor.get());
    ASSERT_EQ(before, Live(floor.get()));
    {
        refptr<ObjUndo> u;
        auto t = std::make_unique<ContourThread3>();
        Operate(*t, {floor.get()});
        if (GetParam().kept) {
            u = t->GetUndo();
            if (GetParam().state != Drop::Done) u->Undo(false);
            if (GetParam().state == Drop::Redone) u->Redo(false);
        } else {
            t->Cancel();
        }
        if (GetParam().recordFirst) u = nullptr; // the operation's inserters outlive the recorders
        t.reset();
        if (u) {
            EXPECT_GT(InUse(floor.get()).faces, Live(floor.get()).faces)
                << "the kept record still holds the replaced or undone faces";
        }
    }
    // A done recording frees the faces the cut replaced; an undone one the faces and vertices it made.
    EXPECT_EQ(InUse(floor.get()), Live(floor.get()));
    if (!GetParam().kept || GetParam().state == Drop::Undone) {
        EXPECT_EQ(InUse(floor.get()), before);
    }
    EXPECT_TRUE(floor->Invariant(true)) << floor->InvariantMessage(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pools,
                         ::testing::Values(DropRow{"KeptDone", Drop::Done, true, false},
                                           DropRow{"KeptUndone", Drop::Undone, true, false},
                                           DropRow{"KeptRedone", Drop::Redone, true, false},
                                           DropRow{"KeptDoneRecordFirst", Drop::Done, true, true},
                                           DropRow{"KeptUndoneRecordFirst", Drop::Undone, true, true},
                                           DropRow{"Cancelled", Drop::Done, false, false}),
                         test::CaseName());

TEST_F(HistoryScene, TwoOperationsInARowUndoInTurn) {
    auto floor = FloorWithHistory();
    const std::vector<double> before = FullSnapshot(floor.get());
    refptr<ObjUndo> first, second;
    {
        ContourThread3 t;
        Operate(t, {floor.get()});
        first = t.GetUndo();
    }
    const std::vector<double> between = FullSnapshot(floor.get());
    ASSERT_FALSE(SelectedFaces(floor.get()).empty());
    // The operation's own face and vertex bits are gone with it, also from the replaced faces the
    // record keeps: a later owner of those bits finds them clear.
    EXPECT_EQ(StrayFaceBits(floor.get()), 0u);
    EXPECT_EQ(StrayVertBits(floor.get()), 0u);
    {
        ContourThread3 t;
        Start(t, {floor.get()}, true, true, CONTOUR_SELECT_FACES);
        t.PushSegment(At(2.5f, -0.5f), At(2.5f, 8.5f));
        t.DoSelect(WorldRectangle(-0.5f, -0.5f, 2.5f, 8.5f));
        second = t.GetUndo();
    }
    EXPECT_TRUE(floor->Invariant(true)) << floor->InvariantMessage(true);
    EXPECT_EQ(StrayFaceBits(floor.get()), 0u);
    EXPECT_EQ(StrayVertBits(floor.get()), 0u);
    // Undone in turn the states come back exactly.
    second->Undo(false);
    EXPECT_EQ(FullSnapshot(floor.get()), between);
    first->Undo(false);
    EXPECT_EQ(FullSnapshot(floor.get()), before);
    EXPECT_EQ(floor->GetHistory(), history);
    first->Redo(false);
    second->Redo(false);
    EXPECT_TRUE(floor->Invariant(true)) << floor->InvariantMessage(true);
}

// --- GetGenCamera, link by link

// A pane without a cast interface.
class BarePane final : public ViewPane {
public:
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    QWindow* GetWindow() override { return nullptr; }
    int GetCmdID() override { return 0; }
    void UnuseInputTools(aryptr<InputTool*>) override {}
};

struct LinkRow {
    const char* name;
    std::function<void(HostWorker&, BarePane&)> breakLink; // applied to the complete chain
    bool viaView;                                          // GetGenCamera of the view (else of the scene)
    bool camera;                                           // the camera is found
};
void PrintTo(const LinkRow& r, std::ostream* os) {
    *os << r.name;
}

class CameraLinks : public HostWorker, public ::testing::WithParamInterface<LinkRow> {};

TEST_P(CameraLinks, EveryMissingLinkGivesNull) {
    BarePane bare;
    GetParam().breakLink(*this, bare);
    GenCamera* got = GetParam().viaView ? GetGenCamera(&view) : GetGenCamera(&scene);
    EXPECT_EQ(got, GetParam().camera ? camera.get() : nullptr);
    // Without a camera the worker starts nothing and keeps no object.
    auto floor = Floor();
    DuTrans* objs[] = {floor.get()};
    ContourThread3 t;
    t.DelayedInit(&scene, GetGenCamera(&scene), aryptr<DuTrans*>(objs, 1), false, true, SelectionType(1),
                  true, false);
    EXPECT_EQ(t.WorkerStartedQ(), GetParam().camera); // each broken link breaks the scene's chain too
    EXPECT_EQ(t.GetObjs().Count(), t.WorkerStartedQ() ? 1 : 0);
    t.GetUndo();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraLinks,
    ::testing::Values(LinkRow{"SceneComplete", [](HostWorker&, BarePane&) {}, false, true},
                      LinkRow{"ViewComplete", [](HostWorker&, BarePane&) {}, true, true},
                      LinkRow{"NoActiveView",
                              [](HostWorker& w, BarePane&) { w.scene.SetActiveView(nullptr); }, false, false},
                      LinkRow{"NoActivePane", [](HostWorker& w, BarePane&) { w.view.SetActivePane(nullptr); },
                              true, false},
                      LinkRow{"PaneWithoutCastInterface",
                              [](HostWorker& w, BarePane& b) { w.view.SetActivePane(&b); }, true, false},
                      LinkRow{"PaneWithoutCamera",
                              [](HostWorker& w, BarePane&) { w.pane->SetGenCamera(nullptr); }, true, false}),
    test::CaseName());

TEST(ContourCameraLinks, NullViewAndNullHostGiveNull) {
    EXPECT_EQ(GetGenCamera(static_cast<SceneView*>(nullptr)), nullptr);
    EXPECT_EQ(GetGenCamera(static_cast<SceneHost*>(nullptr)), nullptr);
}

// --- the profiling timers

std::vector<std::string> TimersBegun() {
    std::vector<std::string> names;
    for (const ScopeTraceEntry& e : GetScopeTrace())
        if (e.kind == ScopeTraceEntry::TimerBegin) names.push_back(e.name.c_str());
    return names;
}

TEST_F(HostWorker, TheVisibilityPassAndTheSelectionRunUnderTheirTimers) {
    for (bool visibility : {true, false}) {
        auto floor = Floor();
        ClearScopeTrace();
        ContourThread3 t;
        Start(t, {floor.get()}, visibility, true, CONTOUR_SELECT_FACES);
        StrokeAcross(t, 4.5f);
        t.DoSelect(WorldRectangle(-0.5f, 4.5f, 8.5f, 6.3f));
        t.GetUndo();
        const std::vector<std::string> names = TimersBegun();
        const auto count = [&](const char* name) { return std::count(names.begin(), names.end(), name); };
        EXPECT_EQ(count("Computing visibility"), visibility ? 1 : 0);
        EXPECT_EQ(count("adding points and modifying selection"), 1);
    }
}

} // namespace
} // namespace zel::test
