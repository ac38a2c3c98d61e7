/*
 * Runs a contour operation in two phases, split by Join. First Prepare builds projections,
 * visibility, flags, recorders and inserters, and ConsumeQueue cuts segments as they arrive,
 * normally both on the worker. After Join the caller's thread owns everything and can change the
 * selection, hand over the recorders or undo them. From the end of Prepare on, objs_, caches_,
 * vertSpans_ and recorders_ are parallel arrays, joined by inserters_ in cut mode, so one index
 * means the same object in each of them.
 */
#include "meshedit/ContourThread3.h"

#include "framework/SceneHost.h"
#include "framework/SceneView.h"
#include "framework/ViewPane.h"
#include "framework/ViewPrefs.h"
#include "meshedit/ContourThreadUndo.h"
#include "meshedit/FaceRegion.h"
#include "meshedit/RenderPicker.h"
#include "platform/core/Timers.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshMeasures.h"
#include "undo/ObjActionRecorderImpl.h"
#include "undo/ObjUndo.h"
#include "undo/VertSel.h"

#include <cfloat>

namespace zel {

namespace {

// A hidden region of fewer faces than this, bordering visible faces, counts as visible.
constexpr int kMaxIslandFaces = 5;
// The cut's tolerance: this share of the camera's scale.
constexpr float kToleranceShare = 0.1f;
// The worker runs at the lower priority while the user draws; Join raises it once the caller has
// to wait for the rest of the cut.
constexpr int kBelowNormal = -1;
constexpr int kAboveNormal = 1;

// Nests the changed part of a vertex-selection record in `rec`.
void NestChanged(ObjUndo* sel, ObjActionRecorderImpl& rec) {
    refptr<ObjUndo> changed(sel->RemoveUnchanged());
    if (changed) rec.AddUndo(changed.get());
}

} // namespace

ContourThread3::ContourThread3() = default;

ContourThread3::~ContourThread3() {
    Join();
    // The bits must be cleared before they are freed, or the next holder of a bit would find stale
    // marks. The inserters go before the recorders because each was given a raw pointer to one.
    ClearOwnFlags();
    if (contourFaceFlag_) DuTriang::StaticFreeFaceFlag(contourFaceFlag_);
    if (contourVertFlag_) DuTriang::StaticFreeVertFlag(contourVertFlag_);
    inserters_.clear();
    DropRecorders();
}

void ContourThread3::ClearOwnFlags() {
    const uint32_t face = contourFaceFlag_, vert = contourVertFlag_;
    for (DuTrans* o : objs_) {
        if (face) o->ForEachFaceRecord([face](DuFace* f) { f->flags &= ~face; });
        if (vert) o->ForEachVertRecord([vert](DuVert* v) { v->flags &= ~vert; });
    }
}

void ContourThread3::DropRecorders() {
    for (auto& rec : recorders_)
        if (rec && rec->GetObj()) rec->DisposeActions();
    recorders_.clear();
}

void ContourThread3::DelayedInit(SceneHost* host, GenCamera* camera, aryptr<DuTrans*> objs,
                                 bool computeVisibility, bool cut, SelectionType selType, bool add,
                                 bool clearSelFirst) {
    if (!camera || !host) return;
    prepared_.Reset();
    objs_.Empty();
    for (DuTrans* o : objs)
        objs_.Add(o);
    modifier_.add = add;
    vertSpans_.Empty();
    // Taken before any cut: DoSelect later treats a vertex whose id is at or above this span as
    // made by the cut.
    for (DuTrans* o : objs_)
        vertSpans_.Add(o->GetVIndSpan());
    cut_ = cut;
    computeVisibility_ = computeVisibility;
    selType_ = selType;
    SceneView* view = host->GetActiveView();
    cullBackFaces_ = view ? !view->GetViewPrefs().twoSided : false;
    clearSelFirst_ = clearSelFirst;
    camera_ = camera;
    host_ = host;
    joined_ = false;
    // Every field the worker reads is set by now, since from here on it uses them without a lock.
    if (worker_.Start(&ContourThread3::WorkerMain, this)) {
        started_ = true;
        worker_.SetPriority(kBelowNormal);
    } else {
        ranHere_ = true;
        Prepare();
        prepared_.Set();
    }
}

void ContourThread3::WorkerMain(void* arg) {
    auto* self = static_cast<ContourThread3*>(arg);
    self->Prepare();
    self->prepared_.Set();
    self->ConsumeQueue();
}

void ContourThread3::ConsumeQueue() {
    if (cut_) {
        ContourSegment seg;
        // Pop blocks between segments and ends the loop only when the queue is finished. Each
        // segment is cut into all working objects before the next one is taken.
        while (queue_.Pop(seg))
            for (int i = 0; i < objs_.Count(); ++i)
                if (objs_[i]->selected) inserters_[std::size_t(i)]->InsertSegment(seg.from, seg.to);
    }
    for (auto& ins : inserters_)
        ins->Finish(false);
}

void ContourThread3::Join() {
    if (joined_) return;
    joined_ = true;
    if (started_) {
        prepared_.Wait();
        worker_.SetPriority(kAboveNormal);
        // Without the close, the worker would sleep in Pop after the last segment and the wait
        // below would never return.
        queue_.Close();
        worker_.Wait();
    } else if (ranHere_) {
        // The worker never ran: what was pushed is cut here, and the inserters are finished.
        queue_.Close();
        ConsumeQueue();
    }
}

void ContourThread3::IslandPass(DuTrans* obj) {
    ForEachFaceRegion(
        obj, [](const DuFace* f) { return (f->flags & FACE_HIDDEN) != 0; },
        [](const std::vector<DuFace*>& region, int border) {
            // A region of 4 faces with a border becomes visible, one of 5 stays hidden. A region
            // without border edges stays hidden whatever its size.
            if (border > 0 && int(region.size()) < kMaxIslandFaces)
                for (DuFace* g : region)
                    g->flags &= ~uint32_t(FACE_HIDDEN);
        });
}

void ContourThread3::Prepare() {
    // 1. Projection caches.
    caches_.clear();
    caches_.resize(std::size_t(objs_.Count()));
    // An unselected object matters only as an occluder, so without the visibility step its cache
    // stays unfilled.
    for (int i = 0; i < objs_.Count(); ++i)
        if (computeVisibility_ || objs_[i]->selected) caches_[std::size_t(i)].Validate(camera_, objs_[i]);
    // 2. Visibility, with the unselected objects as occluders.
    if (computeVisibility_) {
        RealTimer timer("Computing visibility");
        const TRect<int> viewport = camera_->GetViewport();
        ComputeVisibility(cullBackFaces_, viewport, camera_,
                          aryptr<GenProjCache>(caches_.data(), int(caches_.size())));
    }
    // 3, 4. Islands; the unselected objects leave the working list.
    TAry<DuTrans*> keptObjs;
    std::vector<GenProjCache> keptCaches;
    TAry<int> keptSpans;
    // The three lists are compacted together to keep their indices equal: of A, B, C with B
    // unselected, C moves from index 2 to 1 in each.
    for (int i = 0; i < objs_.Count(); ++i) {
        if (!objs_[i]->selected) continue;
        IslandPass(objs_[i]);
        keptObjs.Add(objs_[i]);
        keptCaches.push_back(caches_[std::size_t(i)]);
        keptSpans.Add(vertSpans_[i]);
    }
    objs_ = keptObjs;
    caches_ = std::move(keptCaches);
    vertSpans_ = keptSpans;
    // 5, 6. Visibility in selection; the operation's flags.
    modifier_.useVisibility = computeVisibility_;
    contourFaceFlag_ = DuTriang::StaticAllocFaceFlag(1);
    contourVertFlag_ = DuTriang::StaticAllocVertFlag(1);
    for (DuTrans* o : objs_) {
        o->ClearFaceFlags(contourFaceFlag_, true);
        o->ClearVertFlags(contourVertFlag_, true);
    }
    // 7. One recorder per object.
    DropRecorders();
    for (DuTrans* o : objs_) {
        recorders_.push_back(std::make_unique<ObjActionRecorderImpl>());
        recorders_.back()->Init(o);
    }
    // 8. Clearing the selection first, recorded.
    if (clearSelFirst_) {
        for (int i = 0; i < objs_.Count(); ++i) {
            refptr<ObjUndo> sel(CreateVertSelUndo(host_, false));
            // Without a record the object keeps its selection, so nothing is cleared that could
            // not be undone.
            if (!sel) continue;
            DuTrans* o = objs_[i];
            sel->AddObjs(&o, 1);
            DeselectVertsAndFaces(o);
            NestChanged(sel.get(), *recorders_[std::size_t(i)]);
        }
    }
    // 9. The inserters.
    if (cut_) {
        // A camera scale of 2 gives a tolerance of 0.2 and a squared tolerance of 0.04.
        const float tol = camera_->GetScale() * kToleranceShare;
        const int avoid = int(contourFaceFlag_) | extraAvoid_ | int(FACE_AVOID_MASK);
        // DoSelect rebuilds this same mask to skip faces, so extraAvoid_ must not change between
        // the two.
        const int mark = int(contourFaceFlag_) | extraAvoid_;
        inserters_.clear();
        for (int i = 0; i < objs_.Count(); ++i) {
            DuTrans* o = objs_[i];
            ObjActionRecorderImpl* rec = recorders_[std::size_t(i)].get();
            o->DeleteHistory(rec);
            auto ins = std::make_unique<InsertContour3>();
            ins->vertFlag = int(contourVertFlag_);
            ins->Init(o, nullptr, rec);
            ins->tolerance = double(tol);
            ins->tolerance2 = double(tol * tol);
            ins->avoidMask = avoid;
            ins->markMask = mark;
            TPBBox<float> box;
            ins->InitTriangleTree(camera_, caches_[std::size_t(i)], box);
            modifier_.MarkFacesToAvoid(o, int(contourFaceFlag_));
            inserters_.push_back(std::move(ins));
        }
    }
}

void ContourThread3::PushSegment(const FPoint& from, const FPoint& to) {
    queue_.Push(ContourSegment{from, to});
}

void ContourThread3::DoSelect(aryptr<const TAry<FPoint>> contours) {
    Join();
    for (int i = 0; i < objs_.Count(); ++i) {
        DuTrans* o = objs_[i];
        refptr<ObjUndo> sel(CreateVertSelUndo(host_, false));
        if (sel) sel->AddObjs(&o, 1);
        const int mark = int(contourFaceFlag_) | extraAvoid_;
        // The value is compared as a whole, not bit by bit: a combination such as 3 matches no
        // branch and leaves the selection alone.
        const unsigned type = selType_.Value();
        if (type == CONTOUR_SELECT_FACES && cut_) {
            TAry<FPoint> centroids;
            InsertContour3& ins = *inserters_[std::size_t(i)];
            ins.GetFaceCentroids(centroids);
            // A centroid says nothing useful about a face that reaches behind the camera, so
            // SelectTriangles does not select such faces by centroid, and one of them can enter a
            // filled region only with the whole region.
            const int behind = ins.MarkBehindCamera();
            modifier_.SelectTriangles(o, contours, centroids, behind, mark);
        } else if (type == CONTOUR_SELECT_FACES) {
            modifier_.SelectFullTriangles(o, contours, caches_[std::size_t(i)],
                                          mark | (computeVisibility_ ? int(FACE_HIDDEN) : 0));
        } else if (type == CONTOUR_SELECT_VERTICES) {
            // The hidden bit is not added here, unlike above, because SelectVertices adds it
            // itself when useVisibility is set.
            modifier_.SelectVertices(o, contours, caches_[std::size_t(i)], mark);
        } else if (type == CONTOUR_SELECT_FALLOFF && o->GetVIndSpan() > vertSpans_[i]) {
            TAry<DuVert*> made;
            // If the span grew from 100 to 112, the vertices with ids 100 to 111 are the sources
            // from which distances are measured. Without new vertices the branch is not entered.
            for (DuVert* v = o->GetVertList(); v; v = v->next)
                if (v->id >= vertSpans_[i]) made.Add(v);
            VertSel* vs = CreateVertSel(o);
            TAry<float>& w = vs->GetWeights();
            GetDistMap(o, aryptr<DuVert* const>(made.Items(), made.Count()), o->verts.View(), w);
            float largest = 0.0f;
            for (float x : w)
                if (x != FLT_MAX && x > largest) largest = x;
            // Distances become weights that fall linearly from the cut: with a largest distance of
            // 8, distance 2 gives 0.75 and distance 8 gives 0. FLT_MAX marks a vertex that was not
            // reached; it is left out of the maximum, which it would otherwise swamp.
            for (float& x : w) {
                if (x == FLT_MAX)
                    x = 0.0f;
                else
                    // With every reached vertex at distance 0 they all get 1.0.
                    x = largest > 0.0f ? 1.0f - x * (1.0f / largest) : 1.0f;
            }
            vs->SelChanged();
        }
        // Nesting the selection change in the object's own recorder lets GetUndo and Cancel treat
        // it together with the cut.
        if (sel) NestChanged(sel.get(), *recorders_[std::size_t(i)]);
    }
    for (DuTrans* o : objs_)
        (void)o->Invariant(true);
}

aryptr<DuTrans*> ContourThread3::GetObjs() {
    // Prepare replaces objs_ on the worker, so the list can be read only after the join. It then
    // holds just the selected objects, and GetUndo empties it.
    Join();
    return objs_.View();
}

refptr<ObjUndo> ContourThread3::GetUndo() {
    Join();
    // Must precede both the release of the recorders, which keep the replaced faces, and the
    // emptying of objs_, after which no object could be reached to clear its bits.
    ClearOwnFlags();
    refptr<ContourThreadUndo> u(new ContourThreadUndo(host_));
    for (int i = 0; i < objs_.Count() && std::size_t(i) < recorders_.size(); ++i)
        u->Append(objs_[i], recorders_[std::size_t(i)].release());
    u->MarkDone();
    objs_.Empty();
    recorders_.clear();
    return refptr<ObjUndo>(u.get());
}

void ContourThread3::Cancel() {
    // Clearing before closing drops the waiting segments; closing alone would let the worker cut
    // them all first. The undo has to follow the join because the worker may still be recording.
    queue_.Clear();
    queue_.Close();
    Join();
    for (auto& rec : recorders_)
        if (rec) rec->Undo();
    ClearOwnFlags();
}

// Null at any step, also for a pane that does not offer the camera interface, yields null, which
// DelayedInit accepts by doing nothing.
GenCamera* GetGenCamera(SceneView* view) {
    if (!view) return nullptr;
    ViewPane* pane = view->GetActivePane();
    if (!pane) return nullptr;
    auto* cam = static_cast<PaneGenCamera*>(CastPane(pane, IID_PaneGenCamera));
    return cam ? cam->GetGenCamera() : nullptr;
}

GenCamera* GetGenCamera(SceneHost* host) {
    if (!host) return nullptr;
    SceneView* view = host->GetActiveView();
    return view ? GetGenCamera(view) : nullptr;
}

} // namespace zel
