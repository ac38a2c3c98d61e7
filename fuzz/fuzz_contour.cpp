// Drawn contours are outside input: the bytes are read as float pairs, consecutive points forming
// segments (NaN, huge and degenerate ones included), cut into a small grid by InsertContour3. After
// the stroke the mesh must pass its consistency check, and undoing the recording must give back
// the grid's face and vertex counts and a consistent mesh. The same points, as one contour, go
// through the contour triangulation (TriangLine, the outside marks, point location), which must
// answer for every point without failing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/Chains.h"
#include "meshedit/InsertContour3.h"
#include "platform/core/Subsystem.h"
#include "platform/core/camera/GenProjCache.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TriangLine.h"
#include "undo/ObjActionRecorderImpl.h"

using namespace zel;

namespace {

constexpr int kGridCells = 3;
constexpr int kMaxPoints = 64;
constexpr double kTolerance = 0.01;

void Check(bool ok) {
    if (!ok) std::abort();
}

void StartOnce() {
    static const bool started = [] {
        GetSubsystemManager().InitializeAll();
        CallChain(GetExeInitFuncChain());
        return true;
    }();
    (void)started;
}

std::unique_ptr<DuTrans> Grid() {
    std::vector<FVector> pos;
    for (int j = 0; j <= kGridCells; ++j)
        for (int i = 0; i <= kGridCells; ++i)
            pos.push_back(FVector(float(i), float(j), 0));
    std::vector<uint32_t> idx;
    for (int j = 0; j < kGridCells; ++j)
        for (int i = 0; i < kGridCells; ++i) {
            const uint32_t v00 = uint32_t(j * (kGridCells + 1) + i), v10 = v00 + 1;
            const uint32_t v01 = v00 + uint32_t(kGridCells + 1), v11 = v01 + 1;
            for (uint32_t v : {v00, v10, v11, v00, v11, v01})
                idx.push_back(v);
        }
    auto obj = std::make_unique<DuTrans>();
    obj->BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                            aryptr<const uint32_t>(idx.data(), int(idx.size())));
    return obj;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    TAry<FPoint> points;
    for (size_t at = 0; at + 2 * sizeof(float) <= size && points.Count() < kMaxPoints;
         at += 2 * sizeof(float)) {
        float xy[2];
        std::memcpy(xy, data + at, sizeof(xy));
        points.Add(FPoint(xy[0], xy[1]));
    }
    auto obj = Grid();
    const int faces = obj->GetNumFaces(), verts = obj->GetNumVerts();
    GenProjCache cache;
    cache.object = obj.get();
    cache.valid = true;
    for (const FVector& p : obj->verts)
        cache.points.Add(FVector(p.x, p.y, -1.0f));
    cache.corners.SetCount(obj->GetFIndSpan());
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        cache.corners[f->id] = IVector(f->v[0]->id, f->v[1]->id, f->v[2]->id);
    {
        ObjActionRecorderImpl rec;
        rec.Init(obj.get());
        InsertContour3 ins;
        ins.Init(obj.get(), nullptr, &rec);
        ins.tolerance = kTolerance;
        ins.tolerance2 = kTolerance * kTolerance;
        TPBBox<float> box;
        ins.InitTriangleTree(nullptr, cache, box);
        for (int i = 0; i + 1 < points.Count(); ++i)
            ins.InsertSegment(points[i], points[i + 1]);
        ins.Finish(false);
        Check(obj->Invariant(true));
        rec.Undo();
        Check(obj->GetNumFaces() == faces && obj->GetNumVerts() == verts);
        Check(obj->Invariant(true));
        rec.DisposeActions();
    }
    TAry<TAry<FPoint>> contours;
    contours.Add(points);
    TriangLine line(nullptr, 0.0);
    line.AddLines(contours, true);
    if (DuPlaneTriang* t = line.GetTriang()) {
        TempFaceFlag outside(*t);
        line.Mark(outside, TriangWithLinkRank::kMarkEven);
        for (const FPoint& p : points)
            (void)t->LocateFace(DPoint(p.x, p.y), t->GetStartFace());
        outside.ClearAll();
    }
    return 0;
}
