#include "meshedit/ContourSelectionModifier3.h"

#include "meshedit/FaceRegion.h"
#include "platform/core/Timers.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TriangLine.h"
#include "undo/VertSel.h"

#include <optional>
#include <vector>

namespace zel {

namespace {

constexpr const char* kSelectTimerName = "adding points and modifying selection";

// The projected point of corner i of f, or false when it has none or lies at or behind the camera.
bool CornerPoint(const GenProjCache& cache, const DuFace* f, int i, FPoint& out) {
    if (f->id < 0 || f->id >= cache.corners.Count()) return false;
    const IVector& c = cache.corners[f->id];
    const int idx = i == 0 ? c.x : i == 1 ? c.y : c.z;
    if (idx < 0 || idx >= cache.points.Count()) return false;
    const FVector& p = cache.points[idx];
    if (cache.depthsQ() && p.z >= 0.0f) return false;
    out = FPoint(p.x, p.y);
    return true;
}

// Inside and outside of the contours for one operation: the contours' constrained triangulation,
// its outer faces (even link rank) marked with a temporary flag; a point is inside when it lies in
// an unmarked face. Beyond the triangulated area (or with no finite contour point) it is outside. The
// flag is cleared from every face and given back when the value goes.
class ContourTriang {
public:
    explicit ContourTriang(aryptr<const TAry<FPoint>> contours) : line_(nullptr, kNoTolerance) {
        line_.AddLines(contours, true);
        if (DuPlaneTriang* t = line_.GetTriang()) {
            outside_.emplace(*t);
            line_.Mark(*outside_, kMarkOutside);
        }
    }
    ~ContourTriang() {
        if (outside_) outside_->ClearAll();
    }
    ContourTriang(const ContourTriang&) = delete;
    ContourTriang& operator=(const ContourTriang&) = delete;

    bool Inside(const FPoint& p) const {
        const DuPlaneTriang* t = line_.GetTriang();
        if (!t) return false;
        const DuFace* f = t->LocateFace(DPoint(p.x, p.y), t->GetStartFace());
        return f && !(f->flags & outside_->Mask());
    }

private:
    static constexpr double kNoTolerance = 0.0;
    static constexpr int kMarkOutside = TriangWithLinkRank::kMarkEven;
    TriangLine line_;                     // owns the triangulation
    std::optional<TempFaceFlag> outside_; // destroyed before line_
};

} // namespace

bool ContourSelectionModifier3::SelectedQ(const DuFace* f) const {
    return (f->flags & uint32_t(FACE_SELECTED)) != 0;
}

void ContourSelectionModifier3::SetTarget(DuFace* f) const {
    if (add)
        f->flags |= uint32_t(FACE_SELECTED);
    else
        f->flags &= ~uint32_t(FACE_SELECTED);
}

void ContourSelectionModifier3::MarkFacesToAvoid(DuTrans* obj, int flag) {
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        const bool avoid = SelectedQ(f) == add || (useVisibility && (f->flags & FACE_HIDDEN));
        if (avoid)
            f->flags |= uint32_t(flag);
        else
            f->flags &= ~uint32_t(flag);
    }
}

void ContourSelectionModifier3::SelectTriangles(DuTrans* obj, aryptr<const TAry<FPoint>> contours,
                                                aryptr<const FPoint> centroids, int vertFlag, int faceMask) {
    if (contours.Count() == 0) return;
    RealTimer timer(kSelectTimerName);
    const ContourTriang inside(contours);
    auto flagged = [vertFlag](const DuFace* f) {
        for (int i = 0; i < 3; ++i)
            if (f->v[i]->flags & uint32_t(vertFlag)) return true;
        return false;
    };
    auto centroidInside = [&](const DuFace* f) {
        return f->id >= 0 && f->id < centroids.Count() && inside.Inside(centroids[f->id]);
    };
    // 1. Faces by their centroids.
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if ((f->flags & uint32_t(faceMask)) || flagged(f)) continue;
        if (centroidInside(f)) SetTarget(f);
    }
    // 2. Enclosed regions of the other state, grown across mutual links.
    ForEachFaceRegion(
        obj, [this](const DuFace* f) { return SelectedQ(f) != add; },
        [&](const std::vector<DuFace*>& region, int borderEdges) {
            if (borderEdges == 0) return;
            for (DuFace* g : region)
                if (!flagged(g) && !centroidInside(g)) return;
            for (DuFace* g : region)
                SetTarget(g);
        });
    // 3. The vertices follow the faces.
    SelectVertsFromFaces(obj);
}

void ContourSelectionModifier3::SelectFullTriangles(DuTrans* obj, aryptr<const TAry<FPoint>> contours,
                                                    GenProjCache& cache, int faceMask) {
    if (contours.Count() == 0) return;
    RealTimer timer(kSelectTimerName);
    const ContourTriang inside(contours);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (f->flags & uint32_t(faceMask)) continue;
        bool all = true;
        for (int i = 0; i < 3 && all; ++i) {
            FPoint p;
            all = CornerPoint(cache, f, i, p) && inside.Inside(p);
        }
        if (all) SetTarget(f);
    }
    SelectVertsFromFaces(obj);
}

void ContourSelectionModifier3::SelectVertices(DuTrans* obj, aryptr<const TAry<FPoint>> contours,
                                               GenProjCache& cache, int faceMask) {
    const ContourTriang inside(contours);
    if (useVisibility) faceMask |= int(FACE_HIDDEN);
    std::vector<bool> in(std::size_t(obj->GetVIndSpan()), false);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (f->flags & uint32_t(faceMask)) continue;
        for (int i = 0; i < 3; ++i) {
            FPoint p;
            if (!CornerPoint(cache, f, i, p) || !inside.Inside(p)) continue;
            const int id = f->v[i]->id;
            if (id >= 0 && id < int(in.size())) in[std::size_t(id)] = true;
        }
    }
    VertSel* sel = CreateVertSel(obj);
    TAry<float>& w = sel->GetWeights();
    const float target = add ? 1.0f : 0.0f;
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        if (v->id >= 0 && v->id < int(in.size()) && in[std::size_t(v->id)] && v->id < w.Count())
            w[v->id] = target;
    sel->SelChanged();
}

} // namespace zel
