// Picking and the projected triangle tree beside peers, on tori of 100k and 1M triangles seen by a
// perspective camera in a 1920x1080 view.
//
// Picker: one render, 10,000 picks, and per-face visibility (ComputeVisibility); beside Embree: the
// BVH build, 10,000 rays, and one ray through each pixel's integer point (a face is visible when a
// ray hits it first). Before the timings the program prints the share of faces on whose visibility
// both agree.
// Tree: TriangleTree3 (Init and queries along random strokes, refining lazily) beside a
// Boost.Geometry R-tree of the same triangles' boxes (packed build and segment queries); then the
// queries alone, on the refined tree and the built R-tree. Both are
// checked first to hold every face that a stroke segment crosses (brute force over a few strokes).
// Only front faces (counter-clockwise in the projected plane) enter both trees, as for a cut.

#include <benchmark/benchmark.h>

#include "meshedit/RenderPicker.h"
#include "meshedit/TriangleTree3.h"
#include "platform/core/RefPtr.h"
#include "platform/core/camera/PerspCamera.h"
#include "platform/core/mesh/DuTrans.h"
#include "tools/meshgen/MeshGen.h"

#include <embree3/rtcore.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using namespace zel;

// Runs agreement checks and then timings over shared fixtures that are built on first use.
// GetScene makes a torus, a camera and a projection cache for each triangle count, and
// GetProjected derives plane points, a back-face flag and random strokes from them; both keep
// results in static maps, so the checks in main and the benchmarks work on the same data. The
// picker renders from the projection cache, whereas EmbreeScene copies world positions. Results
// from the two sides are matched by face id, which therefore has to equal the triangle's position
// in the index list.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPicks = 10000;
constexpr int kStrokes = 200, kSegmentsPerStroke = 10;

// ---- The scene -------------------------------------------------------------------------------

struct Scene {
    std::unique_ptr<DuTrans> obj;
    refptr<GenCamera> camera;
    TAry<GenProjCache> caches;
    std::vector<FVector> world; // positions through the object's transform
    std::vector<uint32_t> indices;
};

// Builds the scene for a triangle count on the first call and returns the stored one afterwards.
// The map holds pointers, so a reference handed out earlier stays valid when another size is
// added.
Scene& GetScene(int triangles) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& slot = scenes[triangles];
    if (slot) return *slot;
    slot = std::make_unique<Scene>();
    Scene& s = *slot;
    meshgen::TriMesh m = meshgen::MakeTorusWithFaces(size_t(triangles));
    s.obj = std::make_unique<DuTrans>();
    // The generator's positions are viewed as FVector in place, without conversion, so the two
    // element types must keep the same memory layout.
    s.obj->BuildFromTriangles(
        aryptr<const FVector>(reinterpret_cast<const FVector*>(m.positions.data()), int(m.VertexCount())),
        aryptr<const uint32_t>(m.indices.data(), int(m.indices.size())));
    // Tilted towards the eye so that the tube hides part of itself.
    s.obj->xform.rot = CRotation(FVector(1, 0, 0), 1.0f);
    PerspCameraParams p;
    p.viewport = TRect<int>(0, 0, kWidth, kHeight);
    p.centre = FPoint(kWidth / 2, kHeight / 2);
    // One unit in the projected plane spans 1024 pixels, so the view reaches 960 / 1024 = 0.94
    // sideways and 540 / 1024 = 0.53 up and down from its centre. The strokes' start range of 0.45
    // is chosen within that.
    p.focal = 1024.0f;
    p.eye = FVector(0, 0, 3.0f);
    s.camera = new PerspCamera(p);
    s.caches.SetCount(1);
    // Comes after the rotation and the camera are set, because the cached projection depends on
    // both.
    s.caches[0].Validate(s.camera, s.obj.get());
    for (const FVector& v : s.obj->verts)
        s.world.push_back(s.obj->xform.Apply(v));
    // Embree numbers its primitives in this order, and the checks use those numbers as face ids.
    s.indices = m.indices;
    return s;
}

// The constant seed gives the picker and the Embree benchmark the same pixels, so their times
// cover the same work. The distribution includes both bounds, hence the minus 1 to stay inside the
// view.
std::vector<IPoint> RandomPixels(int n) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    std::vector<IPoint> out;
    for (int i = 0; i < n; ++i)
        out.push_back(IPoint(x(rng), y(rng)));
    return out;
}

// ---- Embree --------------------------------------------------------------------------------

struct EmbreeScene {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    // Copies positions and indices into buffers that Embree allocates, so the vectors in the scene
    // are not read again by Embree. The geometry has to be committed before the scene, and it is
    // the scene's commit that builds the BVH; Trace may run only after that.
    explicit EmbreeScene(const Scene& s) {
        device = rtcNewDevice(nullptr);
        scene = rtcNewScene(device);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                              3 * sizeof(float), s.world.size()));
        for (size_t i = 0; i < s.world.size(); ++i) {
            v[3 * i] = s.world[i].x;
            v[3 * i + 1] = s.world[i].y;
            v[3 * i + 2] = s.world[i].z;
        }
        auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), s.indices.size() / 3));
        std::copy(s.indices.begin(), s.indices.end(), idx);
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        // Attaching gave the scene its own reference, so this drops the local one and the geometry
        // lives until the scene is released.
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    // The primitive hit first by the ray from the eye through the pixel's integer point, or -1.
    int Trace(const Scene& s, const IPoint& px) const {
        FPoint q = s.camera->PixelToPoint(px);
        const FVector& eye = static_cast<PerspCamera*>(s.camera.get())->Params().eye;
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRayHit rh{};
        rh.ray.org_x = eye.x;
        rh.ray.org_y = eye.y;
        rh.ray.org_z = eye.z;
        // The camera is not rotated and looks down -Z, so the plane point (x, y) becomes the
        // direction (x, y, -1); the central pixel (960, 540) gives (0, 0, -1). The direction is
        // not of unit length, which only rescales distances along the ray and leaves the order of
        // hits unchanged.
        rh.ray.dir_x = q.x;
        rh.ray.dir_y = q.y;
        rh.ray.dir_z = -1.0f;
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = INFINITY;
        // The structure starts zeroed, and a zero mask would match no geometry in an Embree build
        // with ray masks enabled.
        rh.ray.mask = 0xFFFFFFFFu;
        // Embree leaves this field untouched on a miss, so it must hold the invalid id beforehand
        // for the test below to tell a miss from a hit on geometry 0.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &ctx, &rh);
        return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : int(rh.hit.primID);
    }
    // Faces hit first by some pixel's ray.
    std::vector<char> Visibility(const Scene& s) const {
        // One entry per triangle, indexed by primitive number. The loops trace 1920 * 1080 =
        // 2,073,600 rays; a face so small that it falls between the integer points gets no ray and
        // stays 0 even if nothing hides it.
        std::vector<char> seen(s.indices.size() / 3, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int f = Trace(s, IPoint(x, y));
                if (f >= 0) seen[size_t(f)] = 1;
            }
        return seen;
    }
};

// ---- Picker benchmarks -------------------------------------------------------------------------

void BM_PickerRender(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    RenderPicker picker;
    for (auto _ : state) {
        // Init sits inside the loop, so each measured iteration covers the setup as well as the
        // render.
        picker.Init(s.camera, nullptr);
        benchmark::DoNotOptimize(picker.Render(s.caches.View(), RVFlags(RV_NONE), kPickFaceMask));
    }
}

void BM_PickerPicks(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    RenderPicker picker;
    // Picks read what the render produced, so Init and Render must come first; both stay outside
    // the loop and only the lookups are timed.
    picker.Init(s.camera, nullptr);
    picker.Render(s.caches.View(), RVFlags(RV_NONE), kPickFaceMask);
    std::vector<IPoint> pts = RandomPixels(kPicks);
    for (auto _ : state) {
        int hits = 0;
        RenderPickInfo info;
        for (const IPoint& p : pts)
            hits += picker.Pick(p, info);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPicks);
}

void BM_PickerVisibility(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeVisibility(false, TRect<int>(), s.camera, s.caches.View()));
}

void BM_EmbreeBuild(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    for (auto _ : state) {
        // The object is created and destroyed in every iteration, so the time includes opening the
        // device, copying the buffers and releasing everything, besides the BVH build itself.
        EmbreeScene e(s);
        benchmark::DoNotOptimize(e.scene);
    }
}

void BM_EmbreeRays(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    EmbreeScene e(s);
    std::vector<IPoint> pts = RandomPixels(kPicks);
    for (auto _ : state) {
        int hits = 0;
        for (const IPoint& p : pts)
            hits += e.Trace(s, p) >= 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPicks);
}

void BM_EmbreeVisibility(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    // Built before the loop, so the timing holds only the rays and the allocation of the result,
    // not the BVH build.
    EmbreeScene e(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(e.Visibility(s));
}

// ---- Trees -----------------------------------------------------------------------------------

using BPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BSegment = bg::model::segment<BPoint>;
using BValue = std::pair<BBox, DuFace*>;
using BRTree = bgi::rtree<BValue, bgi::rstar<16>>;

// The projected points and triangles of the scene's object, with back faces flagged.
struct Projected {
    TAry<FPoint> points;
    TAry<IVector> triangles;
    // The bit that marks faces to be left out of both trees.
    uint32_t backFlag = 0;
    // Each stroke is a chain of segments, every one starting where the one before it ended.
    std::vector<std::vector<std::pair<FPoint, FPoint>>> strokes;
};

// Derives the tree input from the scene once per triangle count. The flag bit is allocated on the
// shared object and stays set on its faces, because every later tree build reads it.
Projected& GetProjected(int triangles) {
    static std::map<int, std::unique_ptr<Projected>> all;
    auto& slot = all[triangles];
    if (slot) return *slot;
    slot = std::make_unique<Projected>();
    Projected& p = *slot;
    Scene& s = GetScene(triangles);
    const GenProjCache& c = s.caches[0];
    for (const FVector& v : c.points)
        p.points.Add(FPoint(v.x, v.y));
    p.triangles = c.corners;
    p.backFlag = s.obj->AllocFaceFlag(1);
    for (DuFace* f = s.obj->GetFaceList(); f; f = f->next) {
        const IVector& t = p.triangles[f->id];
        FPoint a = p.points[t.x], b = p.points[t.y], d = p.points[t.z];
        // The cross product is twice the signed area: corners (0,0), (1,0), (0,1) give 1 and stay,
        // while the reverse order gives -1 and is flagged. The test includes zero, so faces seen
        // edge-on or collapsed to a line are left out too.
        if (((b - a) ^ (d - a)) <= 0.0f) f->flags |= p.backFlag;
    }
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> start(-0.45f, 0.45f), turn(-0.5f, 0.5f);
    for (int i = 0; i < kStrokes; ++i) {
        std::vector<std::pair<FPoint, FPoint>> stroke;
        FPoint at(start(rng), start(rng));
        // A start direction between -6 and 6 radians covers nearly the whole circle; after that
        // each segment bends by at most 0.5 radians, which keeps the stroke smooth like a
        // hand-drawn one.
        float dir = turn(rng) * 12.0f;
        for (int k = 0; k < kSegmentsPerStroke; ++k) {
            dir += turn(rng);
            FPoint next = at + FPoint(std::cos(dir), std::sin(dir)) * (20.0f / 1024.0f); // about 20 px
            stroke.push_back({at, next});
            at = next;
        }
        p.strokes.push_back(stroke);
    }
    return p;
}

// Appends every face the tree offers and never clears the list itself. Callers that want the faces
// of one segment must use a new object or clear the list before the query.
struct CollectCB : TriangleTreeCB3 {
    std::vector<DuFace*> faces;
    void PossibleIntersection(DuFace* f) override { faces.push_back(f); }
};

// Gathers the bounding boxes of the front faces and passes them as a range, for which Boost uses
// its packing algorithm instead of inserting one by one. The flag test must match the flag given
// to TriangleTree3's Init, or the two structures would hold different faces.
BRTree BuildRTree(Scene& s, Projected& p) {
    std::vector<BValue> values;
    for (DuFace* f = s.obj->GetFaceList(); f; f = f->next) {
        if (f->flags & p.backFlag) continue;
        const IVector& t = p.triangles[f->id];
        TPBBox<float> b;
        for (int k = 0; k < 3; ++k)
            b.Add(p.points[t[k]]);
        values.push_back({BBox(BPoint(b.minx, b.miny), BPoint(b.maxx, b.maxy)), f});
    }
    return BRTree(values.begin(), values.end());
}

// Twice the signed area of o, a, b, positive when they turn counter-clockwise: (0,0), (1,0), (0,1)
// gives 1. Coordinates are widened before subtracting to keep rounding small for tiny triangles.
double Orient(FPoint o, FPoint a, FPoint b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}
// Expects a counter-clockwise triangle, as the front-face filter supplies; with clockwise corners
// the inside test would reject interior points.
bool SegmentCrossesTriangle(FPoint s, FPoint e, FPoint a, FPoint b, FPoint c) {
    auto inside = [&](FPoint q) {
        return Orient(a, b, q) >= 0 && Orient(b, c, q) >= 0 && Orient(c, a, q) >= 0;
    };
    // Needed for a segment that lies wholly within the triangle and so meets none of its edges.
    // Points on the border count as inside.
    if (inside(s) || inside(e)) return true;
    FPoint t[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        FPoint u = t[k], v = t[(k + 1) % 3];
        // An edge is crossed when s and e lie on different sides of its line and u and v lie on
        // different sides of the segment's line. Either condition alone would also accept lines
        // that meet beyond the ends.
        if (((Orient(u, v, s) > 0) != (Orient(u, v, e) > 0)) &&
            ((Orient(s, e, u) > 0) != (Orient(s, e, v) > 0)))
            return true;
    }
    return false;
}

// Both structures hold every front face a segment crosses (first strokes, brute force).
void CheckTrees(int triangles) {
    Scene& s = GetScene(triangles);
    Projected& p = GetProjected(triangles);
    TriangleTree3 tree;
    // The tree is kept for all segments of the check, so later queries also run on parts that
    // earlier ones refined.
    tree.Init(p.points, p.triangles, s.obj.get(), TPBBox<float>(), int(p.backFlag));
    TriangleTreeQuery3 query(tree);
    BRTree rtree = BuildRTree(s, p);
    int segments = 0, crossed = 0, missedTree = 0, missedRTree = 0;
    for (int i = 0; i < 5; ++i)
        for (const auto& [a, b] : p.strokes[size_t(i)]) {
            CollectCB cb;
            query.Query(a, b, &cb);
            std::vector<BValue> hits;
            rtree.query(bgi::intersects(BSegment(BPoint(a.x, a.y), BPoint(b.x, b.y))),
                        std::back_inserter(hits));
            // Membership tables indexed by face id, so that the scan over all faces below needs no
            // search. They are sized by the id span, not the face count, so that any id fits.
            std::vector<char> inTree(size_t(s.obj->GetFIndSpan()), 0), inR(inTree.size(), 0);
            for (DuFace* f : cb.faces)
                inTree[size_t(f->id)] = 1;
            for (const BValue& v : hits)
                inR[size_t(v.second->id)] = 1;
            ++segments;
            for (DuFace* f = s.obj->GetFaceList(); f; f = f->next) {
                if (f->flags & p.backFlag) continue;
                const IVector& t = p.triangles[f->id];
                if (!SegmentCrossesTriangle(a, b, p.points[t.x], p.points[t.y], p.points[t.z])) continue;
                // Counted per segment, so a face crossed by two segments counts twice. Only misses
                // are recorded: extra candidates are expected, since the R-tree compares boxes and
                // not the triangles themselves.
                ++crossed;
                missedTree += !inTree[size_t(f->id)];
                missedRTree += !inR[size_t(f->id)];
            }
        }
    std::printf(
        "%8d triangles: %d segments cross %d front faces; missed by TriangleTree3 %d, by the R-tree %d\n",
        triangles, segments, crossed, missedTree, missedRTree);
}

void BM_TriangleTreeStrokes(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    Projected& p = GetProjected(int(state.range(0)));
    for (auto _ : state) {
        // A new tree in every iteration makes the timing include Init and the refinement that the
        // queries trigger; a tree kept between iterations would be refined already.
        TriangleTree3 tree;
        tree.Init(p.points, p.triangles, s.obj.get(), TPBBox<float>(), int(p.backFlag));
        TriangleTreeQuery3 query(tree);
        size_t offered = 0;
        for (const auto& stroke : p.strokes)
            for (const auto& [a, b] : stroke) {
                CollectCB cb;
                query.Query(a, b, &cb);
                offered += cb.faces.size();
            }
        benchmark::DoNotOptimize(offered);
    }
    state.SetItemsProcessed(state.iterations() * kStrokes * kSegmentsPerStroke);
}

void BM_RTreeStrokes(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    Projected& p = GetProjected(int(state.range(0)));
    for (auto _ : state) {
        // Rebuilt in every iteration to match the tree benchmark above; collecting the boxes is
        // part of the measured time.
        BRTree rtree = BuildRTree(s, p);
        size_t offered = 0;
        std::vector<BValue> hits;
        for (const auto& stroke : p.strokes)
            for (const auto& [a, b] : stroke) {
                hits.clear();
                rtree.query(bgi::intersects(BSegment(BPoint(a.x, a.y), BPoint(b.x, b.y))),
                            std::back_inserter(hits));
                offered += hits.size();
            }
        benchmark::DoNotOptimize(offered);
    }
    state.SetItemsProcessed(state.iterations() * kStrokes * kSegmentsPerStroke);
}

// The same strokes again on a tree that the first pass refined, and on a built R-tree: queries only.
void BM_TriangleTreeStrokesRefined(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    Projected& p = GetProjected(int(state.range(0)));
    TriangleTree3 tree;
    tree.Init(p.points, p.triangles, s.obj.get(), TPBBox<float>(), int(p.backFlag));
    TriangleTreeQuery3 query(tree);
    // Shared by the warm-up pass and the timed one. Faces gathered during the warm-up are dropped
    // by the clear before the first timed query.
    CollectCB cb;
    for (const auto& stroke : p.strokes)
        for (const auto& [a, b] : stroke)
            query.Query(a, b, &cb);
    for (auto _ : state) {
        size_t offered = 0;
        for (const auto& stroke : p.strokes)
            for (const auto& [a, b] : stroke) {
                cb.faces.clear();
                query.Query(a, b, &cb);
                offered += cb.faces.size();
            }
        benchmark::DoNotOptimize(offered);
    }
    state.SetItemsProcessed(state.iterations() * kStrokes * kSegmentsPerStroke);
}

void BM_RTreeStrokesBuilt(benchmark::State& state) {
    Scene& s = GetScene(int(state.range(0)));
    Projected& p = GetProjected(int(state.range(0)));
    BRTree rtree = BuildRTree(s, p);
    // Reused across queries so that its capacity is kept and allocation hardly enters the query
    // time.
    std::vector<BValue> hits;
    for (auto _ : state) {
        size_t offered = 0;
        for (const auto& stroke : p.strokes)
            for (const auto& [a, b] : stroke) {
                hits.clear();
                rtree.query(bgi::intersects(BSegment(BPoint(a.x, a.y), BPoint(b.x, b.y))),
                            std::back_inserter(hits));
                offered += hits.size();
            }
        benchmark::DoNotOptimize(offered);
    }
    state.SetItemsProcessed(state.iterations() * kStrokes * kSegmentsPerStroke);
}

// Share of faces whose visibility the picker and Embree agree on.
void CompareVisibility(int triangles) {
    Scene& s = GetScene(triangles);
    RenderPicker picker;
    picker.Init(s.camera, nullptr);
    picker.Render(s.caches.View(), RVFlags(RV_NONE), kPickFaceMask);
    EmbreeScene e(s);
    std::vector<char> ray = e.Visibility(s);
    // Starts at 0, so a face missing from the picker's own list counts as hidden. The picker's
    // list has its own order, so its counts are moved to face ids before the comparison.
    std::vector<char> pick(ray.size(), 0);
    for (int i = 0; i < picker.faces.Count(); ++i)
        pick[size_t(picker.faces[i]->id)] = picker.pixelCounts[i] > 0;
    size_t equal = 0, visiblePick = 0, visibleRay = 0;
    for (size_t f = 0; f < ray.size(); ++f) {
        // Faces that both sides call hidden count as equal too. If 100 faces have 40 visible by
        // rays and the picker finds 38 of those and no others, 98 agree and the share is 98%.
        equal += pick[f] == ray[f];
        visiblePick += pick[f];
        visibleRay += ray[f];
    }
    std::printf("%8d triangles: visible by picker %zu, by Embree %zu, equal visibility %.4f%%\n", triangles,
                visiblePick, visibleRay, 100.0 * double(equal) / double(ray.size()));
}

// These values are also the keys of the static maps, so the checks and all benchmarks share two
// scenes.
constexpr int kSmall = 100000, kLarge = 1000000;

BENCHMARK(BM_PickerRender)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerPicks)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerVisibility)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeBuild)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeRays)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeVisibility)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangleTreeStrokes)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTreeStrokes)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangleTreeStrokesRefined)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTreeStrokesBuilt)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Takes the benchmark library's own flags out of argv first. The checks then run whatever
    // filter was given, and they fill the scene and stroke maps before any timing starts.
    benchmark::Initialize(&argc, argv);
    for (int n : {kSmall, kLarge})
        CompareVisibility(n);
    for (int n : {kSmall, kLarge})
        CheckTrees(n);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
