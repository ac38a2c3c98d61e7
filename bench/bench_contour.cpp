// Contour cutting on tori of 100k, 300k and 1M triangles seen by a perspective camera: one straight
// stroke of 200 segments drawn across the whole view, cut by InsertContour3 as the contour worker
// prepares it, beside CGAL cutting the same mesh along the plane of that stroke.
//
// Our cut runs four ways:
// - "Plain": no visibility, no back-projection (every face the stroke crosses on screen is cut, new
//   vertices placed by the projected edge parameter);
// - "Primed": Plain, with the triangle tree first refined along all segments (PrimeSegment), so that
//   the tree's lazy refinement and the cutting itself are timed apart;
// - "BackProjected": no visibility, the camera's back-projection places the new vertices;
// - "Visible": one visibility render (back faces culled) marks the hidden faces, which the cut then
//   avoids, and the back-projection places the new vertices.
// Timed apart: the preparation (projection cache, visibility, triangle tree), the priming, the 200
// segments and Finish. The manual time of a run is priming + segments + Finish, the cut itself.
//
// CGAL: Polygon_mesh_processing::split with the plane through the eye and the stroke (the stroke runs
// past the mesh at both ends, so both cut the whole intersection of the plane with the mesh).
//
// Checked and printed per run: the faces added, the new edge length (ours: see CutLength; CGAL: half
// its border after the split) and, for ours, the corners the cut ran through, the ends of the cut
// curve (vertices on fewer or more than two of its edges: 0 when it closes into loops, as it must
// without visibility) and the largest distance of a made vertex from the plane. The cut mesh must pass its
// invariant. A table after the runs sets them side by side.

#include <benchmark/benchmark.h>

#include "bench/peers/CgalPlaneCut.h"
#include "framework/Chains.h"
#include "meshedit/InsertContour3.h"
#include "meshedit/RenderPicker.h"
#include "platform/core/FuncChain.h"
#include "platform/core/Subsystem.h"
#include "platform/core/camera/GenProjCache.h"
#include "platform/core/camera/PerspCamera.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "tools/meshgen/MeshGen.h"
#include "undo/ObjActionRecorderImpl.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zel;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr float kFocal = 1024.0f;
constexpr float kEyeZ = 4.0f;
// The torus is tilted about x towards the eye, so that its tube hides part of itself.
constexpr double kTilt = 1.0;
constexpr int kSegments = 200;
// The stroke runs this far past the mesh's projected box at both ends (projected units).
constexpr float kStrokeMargin = 0.05f;
// The stroke's heights at its two ends, as shares of the projected box's height: a little slanted.
constexpr float kStrokeStartShare = 0.42f, kStrokeEndShare = 0.55f;
// The worker's cut tolerance: this share of the camera's scale.
constexpr float kToleranceShare = 0.1f;
constexpr int kIterations = 3;

enum Mode { kPlain = 0, kPrimed = 1, kBackProjected = 2, kVisible = 3, kCgal = 4 };
const char* const kModeNames[] = {"Plain", "Primed", "BackProjected", "Visible", "CGAL"};

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// ---- The scene -------------------------------------------------------------------------------

struct Scene {
    meshgen::TriMesh mesh; // tilted: object space is world space
    FPoint strokeFrom, strokeTo;
    std::array<double, 3> eye{};
    std::array<double, 3> normal{}; // of the plane through the eye and the stroke
    std::unique_ptr<orvbench::CgalPlaneCut> cgal;

    double PlaneDistance(const FVector& p) const {
        const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        return std::fabs((p.x - eye[0]) * normal[0] + (p.y - eye[1]) * normal[1] +
                         (p.z - eye[2]) * normal[2]) /
               len;
    }
};

PerspCameraParams CameraParams(bool back) {
    PerspCameraParams p;
    p.viewport = TRect<int>(0, 0, kWidth, kHeight);
    p.centre = FPoint(kWidth / 2, kHeight / 2);
    p.focal = kFocal;
    p.eye = FVector(0, 0, kEyeZ);
    p.withBackProjection = back;
    return p;
}

Scene& GetScene(int triangles) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& slot = scenes[triangles];
    if (slot) return *slot;
    slot = std::make_unique<Scene>();
    Scene& s = *slot;
    s.mesh = meshgen::MakeTorusWithFaces(std::size_t(triangles));
    const double c = std::cos(kTilt), sn = std::sin(kTilt);
    for (std::size_t i = 0; i < s.mesh.VertexCount(); ++i) {
        float* p = &s.mesh.positions[3 * i];
        const double y = p[1], z = p[2];
        p[1] = float(y * c - z * sn);
        p[2] = float(y * sn + z * c);
    }
    // The stroke across the projected box, past it at both ends.
    const PerspCamera camera(CameraParams(false));
    TPBBox<float> box;
    for (std::size_t i = 0; i < s.mesh.VertexCount(); ++i) {
        const float* p = &s.mesh.positions[3 * i];
        const FVector q = camera.ProjectWorld(FVector(p[0], p[1], p[2]));
        box.Add(q.x, q.y);
    }
    const float h = box.maxy - box.miny;
    s.strokeFrom = FPoint(box.minx - kStrokeMargin, box.miny + h * kStrokeStartShare);
    s.strokeTo = FPoint(box.maxx + kStrokeMargin, box.miny + h * kStrokeEndShare);
    // Projected (x, y) is the ray from the eye along (x, y, -1).
    const double a[3] = {s.strokeFrom.x, s.strokeFrom.y, -1.0}, b[3] = {s.strokeTo.x, s.strokeTo.y, -1.0};
    s.eye = {0.0, 0.0, double(kEyeZ)};
    s.normal = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return s;
}

FPoint StrokePoint(const Scene& s, int i) {
    const float t = float(i) / float(kSegments);
    return s.strokeFrom + (s.strokeTo - s.strokeFrom) * t;
}

// ---- What a run made ---------------------------------------------------------------------------

struct Outcome {
    double prepare = 0.0, prime = 0.0, segments = 0.0, finish = 0.0; // seconds, summed over iterations
    int runs = 0;
    long facesAdded = 0;
    int corners = 0; // old vertices on the cut
    int ends = 0;    // vertices of the cut on other than two of its edges
    double cutLength = 0.0;
    double maxPlaneDistance = 0.0;
};

std::map<std::pair<int, int>, Outcome>& Outcomes() {
    static std::map<std::pair<int, int>, Outcome> outcomes;
    return outcomes;
}

// Length of the cut curve in `obj`: the edges between a face on the one side of the plane and a
// face on the other (by the sign of the corners' summed distances) whose two ends lie on the cut,
// each once. A vertex is on the cut when the cut made it (id from `firstNew` on) or when its
// projection lies within `tol` of the stroke's line (the cut may run through such a corner). The
// side test keeps out the edges of slivers along the cut and of faces the cut passed by, which
// also join two vertices on the cut.
// `corners` counts the old vertices on the counted edges, `ends` the vertices on one or more than two.
double CutLength(DuTrans& obj, int firstNew, const Scene& s, const PerspCamera& camera, float tol,
                 int& corners, int& ends) {
    const FPoint d = s.strokeTo - s.strokeFrom;
    const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    std::vector<char> onCut(std::size_t(obj.verts.Count()), 0);
    std::vector<double> side(std::size_t(obj.verts.Count()), 0.0);
    for (int id = 0; id < obj.verts.Count(); ++id) {
        const FVector& p = obj.verts[id];
        side[std::size_t(id)] =
            (p.x - s.eye[0]) * s.normal[0] + (p.y - s.eye[1]) * s.normal[1] + (p.z - s.eye[2]) * s.normal[2];
        if (id >= firstNew) {
            onCut[std::size_t(id)] = 1;
            continue;
        }
        const FVector q = camera.ProjectWorld(p);
        const double cross = (double(q.x) - s.strokeFrom.x) * d.y - (double(q.y) - s.strokeFrom.y) * d.x;
        onCut[std::size_t(id)] = std::fabs(cross) / len <= tol;
    }
    auto sideOf = [&](const DuFace* f) {
        return side[std::size_t(f->v[0]->id)] + side[std::size_t(f->v[1]->id)] +
                   side[std::size_t(f->v[2]->id)] >
               0.0;
    };
    double total = 0.0;
    std::vector<int> degree(onCut.size(), 0);
    for (DuFace* f = obj.GetFaceList(); f; f = f->next) {
        if (f->flags & FACE_REMOVED) continue;
        for (int k = 0; k < 3; ++k) {
            if (!MutualNeighQ(f, k)) continue;
            const DuFace* g = FaceOf(f->n[k]);
            if (g < f || sideOf(f) == sideOf(g)) continue; // each edge once, from its lower face
            const int a = f->v[Next3(k)]->id, b = f->v[Prev3(k)]->id;
            if (!onCut[std::size_t(a)] || !onCut[std::size_t(b)]) continue;
            ++degree[std::size_t(a)];
            ++degree[std::size_t(b)];
            const FVector& p = obj.verts[a];
            const FVector& q = obj.verts[b];
            const double dx = double(p.x) - q.x, dy = double(p.y) - q.y, dz = double(p.z) - q.z;
            total += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    corners = ends = 0;
    for (std::size_t id = 0; id < degree.size(); ++id) {
        if (degree[id] > 0 && int(id) < firstNew) ++corners;
        if (degree[id] > 0 && degree[id] != 2) ++ends;
    }
    return total;
}

// The face flag that the worker gives the faces a cut must avoid (hidden ones here).
uint32_t ContourFlag() {
    static const uint32_t flag = DuTriang::StaticAllocFaceFlag(1);
    return flag;
}

void InitOnce() {
    static const bool done = [] {
        GetSubsystemManager().InitializeAll();
        CallChain(GetExeInitFuncChain());
        return true;
    }();
    (void)done;
}

// ---- Our cut -----------------------------------------------------------------------------------

void BM_ContourCut(benchmark::State& state) {
    InitOnce();
    const int triangles = int(state.range(0));
    const Mode mode = Mode(state.range(1));
    Scene& s = GetScene(triangles);
    const bool visible = mode == kVisible;
    PerspCamera camera(CameraParams(mode == kBackProjected || mode == kVisible));
    Outcome& out = Outcomes()[{triangles, mode}];
    out = Outcome();
    for (auto _ : state) {
        auto obj = std::make_unique<DuTrans>();
        obj->BuildFromTriangles(
            aryptr<const FVector>(reinterpret_cast<const FVector*>(s.mesh.positions.data()),
                                  int(s.mesh.VertexCount())),
            aryptr<const uint32_t>(s.mesh.indices.data(), int(s.mesh.indices.size())));
        const int facesBefore = obj->GetNumFaces();
        const int firstNew = obj->GetVIndSpan();
        ObjActionRecorderImpl rec;
        rec.Init(obj.get());
        const uint32_t flag = ContourFlag();
        obj->ClearFaceFlags(flag, true);

        // The worker's preparation: cache, visibility, inserter and tree, then the faces to avoid.
        const Clock::time_point t0 = Clock::now();
        TAry<GenProjCache> caches;
        caches.SetCount(1);
        caches[0].Validate(&camera, obj.get());
        if (visible) ComputeVisibility(true, camera.GetViewport(), &camera, caches);
        auto ins = std::make_unique<InsertContour3>();
        ins->Init(obj.get(), nullptr, &rec);
        const float tol = camera.GetScale() * kToleranceShare;
        ins->tolerance = double(tol);
        ins->tolerance2 = double(tol * tol);
        ins->avoidMask = int(flag) | int(FACE_AVOID_MASK);
        ins->markMask = int(flag);
        TPBBox<float> box;
        ins->InitTriangleTree(&camera, caches[0], box);
        if (visible)
            for (DuFace* f = obj->GetFaceList(); f; f = f->next)
                if (f->flags & FACE_HIDDEN) f->flags |= flag;
        const Clock::time_point t1 = Clock::now();
        if (mode == kPrimed)
            for (int i = 0; i < kSegments; ++i)
                ins->PrimeSegment(StrokePoint(s, i), StrokePoint(s, i + 1));
        const Clock::time_point t2 = Clock::now();
        for (int i = 0; i < kSegments; ++i)
            ins->InsertSegment(StrokePoint(s, i), StrokePoint(s, i + 1));
        const Clock::time_point t3 = Clock::now();
        ins->Finish(false);
        const Clock::time_point t4 = Clock::now();
        state.SetIterationTime(Seconds(t1, t4));

        out.prepare += Seconds(t0, t1);
        out.prime += Seconds(t1, t2);
        out.segments += Seconds(t2, t3);
        out.finish += Seconds(t3, t4);
        ++out.runs;
        out.facesAdded = obj->GetNumFaces() - facesBefore;
        out.cutLength = CutLength(*obj, firstNew, s, camera, tol, out.corners, out.ends);
        out.maxPlaneDistance = 0.0;
        for (int id = firstNew; id < obj->verts.Count(); ++id)
            out.maxPlaneDistance = std::max(out.maxPlaneDistance, s.PlaneDistance(obj->verts[id]));
        if (!obj->Invariant(true)) state.SkipWithError("the cut mesh fails its invariant");
        ins.reset();
        rec.DisposeActions();
    }
    const double n = std::max(out.runs, 1);
    state.counters["prepare_ms"] = out.prepare / n * 1e3;
    state.counters["prime_ms"] = out.prime / n * 1e3;
    state.counters["segments_ms"] = out.segments / n * 1e3;
    state.counters["per_segment_us"] = out.segments / n / kSegments * 1e6;
    state.counters["finish_ms"] = out.finish / n * 1e3;
    state.counters["faces_added"] = double(out.facesAdded);
    state.counters["cut_length"] = out.cutLength;
    state.counters["max_plane_dist"] = out.maxPlaneDistance;
    state.counters["corners"] = out.corners;
    state.counters["ends"] = out.ends;
}

// ---- CGAL --------------------------------------------------------------------------------------

void BM_CgalSplit(benchmark::State& state) {
    const int triangles = int(state.range(0));
    Scene& s = GetScene(triangles);
    if (!s.cgal) s.cgal = std::make_unique<orvbench::CgalPlaneCut>(s.mesh);
    Outcome& out = Outcomes()[{triangles, kCgal}];
    out = Outcome();
    for (auto _ : state) {
        s.cgal->Reset();
        const Clock::time_point t0 = Clock::now();
        s.cgal->Cut(s.eye, s.normal);
        const Clock::time_point t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
        out.segments += Seconds(t0, t1);
        ++out.runs;
        const orvbench::PlaneCutResult r = s.cgal->Result();
        out.facesAdded = long(r.facesAdded);
        out.cutLength = r.cutLength;
    }
    const double n = std::max(out.runs, 1);
    state.counters["split_ms"] = out.segments / n * 1e3;
    state.counters["per_segment_us"] = out.segments / n / kSegments * 1e6;
    state.counters["faces_added"] = double(out.facesAdded);
    state.counters["cut_length"] = out.cutLength;
}

constexpr int kSizes[] = {100000, 300000, 1000000};

void OurArgs(benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        for (int m : {kPlain, kPrimed, kBackProjected, kVisible})
            b->Args({n, m});
}

void CgalArgs(benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        b->Args({n, kCgal});
}

BENCHMARK(BM_ContourCut)
    ->Apply(OurArgs)
    ->ArgNames({"tris", "mode"})
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalSplit)
    ->Apply(CgalArgs)
    ->ArgNames({"tris", "mode"})
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- The table ---------------------------------------------------------------------------------

void PrintTable() {
    const char* const head = "%-8s %-14s %8s %8s %9s %9s %8s %9s %9s %7s %10s %9s %7s %5s %9s\n";
    std::printf("\n");
    std::printf(head, "tris", "run", "prepare", "prime", "segments", "per seg", "finish", "cut", "all",
                "faces+", "length", "vs CGAL", "corners", "ends", "plane");
    std::printf(head, "", "", "ms", "ms", "ms", "us", "ms", "ms", "ms", "", "", "", "", "", "dist max");
    for (int n : kSizes) {
        const auto cg = Outcomes().find({n, kCgal});
        const double cgalLength = cg != Outcomes().end() ? cg->second.cutLength : 0.0;
        for (int m : {kPlain, kPrimed, kBackProjected, kVisible, kCgal}) {
            const auto it = Outcomes().find({n, m});
            if (it == Outcomes().end() || it->second.runs == 0) continue;
            const Outcome& o = it->second;
            const double r = o.runs;
            const double cut = (o.prime + o.segments + o.finish) / r * 1e3;
            char versus[32] = "";
            if (cgalLength > 0.0)
                std::snprintf(versus, sizeof versus, "%+.3f%%", (o.cutLength / cgalLength - 1.0) * 100.0);
            char corners[16] = "", ends[16] = "", dist[32] = "";
            if (m != kCgal) {
                std::snprintf(corners, sizeof corners, "%d", o.corners);
                std::snprintf(ends, sizeof ends, "%d", o.ends);
                std::snprintf(dist, sizeof dist, "%.2e", o.maxPlaneDistance);
            }
            std::printf("%-8d %-14s %8.2f %8.2f %9.2f %9.2f %8.2f %9.2f %9.2f %7ld %10.5f %9s %7s %5s %9s\n",
                        n, kModeNames[m], o.prepare / r * 1e3, o.prime / r * 1e3, o.segments / r * 1e3,
                        o.segments / r / kSegments * 1e6, o.finish / r * 1e3, cut, o.prepare / r * 1e3 + cut,
                        o.facesAdded, o.cutLength, versus, corners, ends, dist);
        }
    }
    std::printf("cut = prime + segments + finish; all = prepare + cut. CGAL: the split alone (its per seg =\n"
                "split / %d). Visible cuts only the faces seen: its length is that part of the plane's.\n",
                kSegments);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
