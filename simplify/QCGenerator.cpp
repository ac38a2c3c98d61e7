/*
 * Turns the comparator's searches into a curve of quality over projected radius, stored on the
 * object. The constructor reads the parameter text once, and the view directions made there serve
 * all objects. For each object, Compute frames the bounding sphere, finds or attaches the curve
 * and seeds it with the largest radius; Measure then works down through the smaller radii, and
 * Finish completes the low end and prunes. A generator that is not ready returns from Compute
 * without touching the object.
 */
#include "simplify/QCGenerator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ErrorX.h"
#include "platform/core/Guid.h"
#include "platform/core/RefCounted.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "platform/core/parse/SymTab.h"
#include "platform/file/HXMQualCurve.h"
#include "platform/renderers/RendererNames.h"
#include "simplify/QCComparator.h"
#include "simplify/SphereSampler.h"

namespace zel {

const char* const kQCParamText = "int ppi 72\n"
                                 "int num_views 6\n"
                                 "int max_cluster_extent 30\n"
                                 "int max_cluster_area 3000\n"
                                 "\n"
                                 "int max_cluster_size 100\n"
                                 "\n"
                                 "int max_rad 160\n"
                                 "float diff_pix_fraction 0.1\n"
                                 "int rad_incr 15\n"
                                 "bool show_pos_diff 0\n"
                                 "bool show_diff 0\n"
                                 "int pix_thresh 10\n"
                                 "bool do_pause 0\n"
                                 "bool render 1\n"
                                 "bool debug 0\n"
                                 "end_vars\n";

namespace {

constexpr int kDefaultViews = 6;
// Bounds a cross product of radius and quality differences, not a quality difference, so its
// effect depends on how far apart the radii lie.
constexpr float kCollinearLimit = 1e-6f;
// The renderer the debug display asks for.
constexpr RendererID kDebugRendererID = MakeRendererID("pbtr");

// The quality-curve aggregate that this library attaches; it does not persist through a plug.
// Its second interface answers no id.
class QualCurveCast {
public:
    virtual void* CastTo(const GUID&) { return nullptr; }

protected:
    // Protected and not virtual, so the aggregate cannot be deleted through this second interface.
    ~QualCurveCast() = default;
};

class HXMQualCurveAgg final : public RefCounted<HXMQualCurve>, public QualCurveCast {
public:
    // Fills the new curve from this aggregate, not from the first argument, and gives it its own
    // point list, so measuring one object again leaves the other's curve alone.
    void Copy(DuTrans*, DuTrans* to) override {
        if (to == nullptr) return;
        auto* copy = new HXMQualCurveAgg;
        copy->ppiX = ppiX;
        copy->ppiY = ppiY;
        copy->points.Reserve(points.Count());
        for (const QualPoint& p : points)
            copy->points.Add(p);
        to->SetAgg(GetAggID(), copy);
    }

private:
    ~HXMQualCurveAgg() override = default;
};

struct QCParams {
    int ppi = 0;
    int maxRad = 0;
    int radIncr = 0;
    int numViews = kDefaultViews;
};

class QCGeneratorImpl final : public RefCounted<QCGenerator> {
public:
    explicit QCGeneratorImpl(strptr text);
    void Compute(DuTrans** objects, int count, QCProgress* progress) override;
    void Compute(DuTrans* object, QCProgress* progress) override;
    bool ReadyQ() const { return ready_; }

private:
    void ReadParams(strptr text);
    HXMQualCurve* CurveOf(DuTrans* object);
    // The points of one object, front to back from the largest radius down; false: stopped.
    void Measure(DuTrans* object, int maxPos, TAry<QualPoint>& points, QCProgress* progress);
    static void Finish(TAry<QualPoint>& points);

    QCComparator cmp_;
    bool ready_ = false;
    bool debug_ = false;
    cstring caption_;
    QCParams p_;
};

// An ErrorX from the text does not leave the constructor; it just clears ready_, and values read
// before the failure stay without effect because Compute checks the flag first.
QCGeneratorImpl::QCGeneratorImpl(strptr text) {
    ready_ = cmp_.HasRendererQ();
    // ReadParams must not run without a renderer: it ends by dereferencing the comparator's.
    if (!ready_) return;
    try {
        ReadParams(text);
    } catch (const ErrorX&) {
        ready_ = false;
    }
}

void QCGeneratorImpl::ReadParams(strptr text) {
    refptr<SymTab> t(CreateSymTab(text));
    t->getbool("show_diff");
    t->getbool("show_pos_diff");
    cmp_.params.diffPixFraction = t->getfloat("diff_pix_fraction");
    cmp_.params.maxClusterExtent = t->getint("max_cluster_extent");
    cmp_.params.maxClusterArea = t->getint("max_cluster_area");
    cmp_.params.maxClusterSize = t->getint("max_cluster_size");
    cmp_.params.pixThresh = t->getint("pix_thresh");
    debug_ = t->getbool("debug");
    t->getbool("do_pause");
    p_.numViews = t->xgetint("num_views", kDefaultViews);
    SphereSampler sampler;
    for (int i = 0; i < p_.numViews; ++i)
        cmp_.directions.Add(sampler.Next());
    p_.ppi = t->getint("ppi");
    p_.maxRad = t->getint("max_rad");
    p_.radIncr = t->getint("rad_incr");
    // Measure steps its radius down by radIncr, so zero or less would never end its loop, and it
    // divides by maxRad.
    if (p_.radIncr <= 0 || p_.maxRad <= 0 || p_.numViews < 0) throw ErrorX("bad quality-curve radii");
    if (debug_) setsysvrid(kDebugRendererID);
    w3dmode(*cmp_.Renderer());
}

// Null entries in the list are skipped by the single-object Compute. The caption counts from 0, so
// the first of three reads "object 0 of 3".
void QCGeneratorImpl::Compute(DuTrans** objects, int count, QCProgress* progress) {
    if (!ready_ || objects == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (debug_) {
            caption_ = cstring();
            caption_ << "object " << i << " of " << count;
        }
        Compute(objects[i], progress);
    }
}

// Reuses a curve the object already has, so a second measurement refills it. The cast gives null
// both for a missing aggregate and for one of another class, and either leads to a new curve.
HXMQualCurve* QCGeneratorImpl::CurveOf(DuTrans* object) {
    const int id = HXMQualCurve::GetAggID();
    if (auto* curve = dynamic_cast<HXMQualCurve*>(object->GetAgg(id))) return curve;
    auto* curve = new HXMQualCurveAgg;
    object->SetAgg(id, curve);
    return curve;
}

// Radii run downwards, and each radius searches no higher than the result of the one before, so
// quality never rises as the radius shrinks. With the built-in text they are 145, 130 and so on to
// 10.
void QCGeneratorImpl::Measure(DuTrans* object, int maxPos, TAry<QualPoint>& points, QCProgress* progress) {
    int hi = maxPos;
    for (int r = p_.maxRad - p_.radIncr; r > 0; r -= p_.radIncr) {
        int best = 0;
        for (int i = 0; i < cmp_.directions.Count(); ++i) {
            cmp_.TurnTo(cmp_.directions[i]);
            // The best position so far is the lower bound for the next view, so a view can only
            // raise it. If the first view needs 400 of 1000, the second searches 400..1000; once
            // best equals hi, nothing more is rendered.
            best = std::max(best, cmp_.FindPosForRadius(r, best, hi));
            if (progress != nullptr) {
                const float f0 = 1.0f - float(r) / float(p_.maxRad);
                const float f1 = std::max(1.0f - float(r - p_.radIncr) / float(p_.maxRad), 0.0f);
                const float done = f0 + (float(i) / float(p_.numViews)) * (f1 - f0);
                // A stop drops the radius in progress, but the points of larger radii stay and
                // Compute still runs Finish on them.
                if (!progress->Progress(done)) return;
            }
        }
        // Without a history the only position is full resolution.
        const float quality = maxPos > 0 ? float(best) / float(maxPos) : 1.0f;
        // Inserting at the front while the radii fall keeps the list in ascending radius, which
        // Finish relies on.
        points.Insert(0, QualPoint{float(r), quality});
        hi = best;
    }
    (void)object;
}

// Extends the smallest measured quality down to radius 1, then adds the zero point: a first point
// of (10, 0.2) becomes (0, 0), (1, 0.2), (10, 0.2). The order matters, since each test looks at
// the current first point.
void QCGeneratorImpl::Finish(TAry<QualPoint>& points) {
    if (points.Count() > 0 && points[0].radius > 1.0f) points.Insert(0, QualPoint{1.0f, points[0].quality});
    if (points.Count() > 0 && points[0].radius > 0.0f) points.Insert(0, QualPoint{0.0f, 0.0f});
    if (points.Count() < 3) return;
    // Drops a middle point that lies on the line through its neighbours, as with equal qualities
    // at radii 1, 10 and 25. After a removal the index stays, because the next point has moved
    // into that place; the first and last points are never removed.
    for (int i = 1; i < points.Count() - 1;) {
        const QualPoint& a = points[i - 1];
        const QualPoint& b = points[i];
        const QualPoint& c = points[i + 1];
        const float cross =
            (b.quality - a.quality) * (c.radius - a.radius) - (c.quality - a.quality) * (b.radius - a.radius);
        if (std::fabs(cross) < kCollinearLimit)
            points.RemoveAt(i);
        else
            ++i;
    }
}

void QCGeneratorImpl::Compute(DuTrans* object, QCProgress* progress) {
    if (!ready_ || object == nullptr) return;
    FVector centre;
    float radius = 0.0f;
    ComputeCenterAndRadius(object, centre, radius);
    cmp_.FrameSphere(centre, radius);
    HXMQualCurve* curve = CurveOf(object);
    curve->ppiX = p_.ppi;
    curve->ppiY = p_.ppi;
    // Emptied before measuring because the curve may be a reused one with old points.
    curve->points.Empty();
    const int maxPos = object->GetHistory() != nullptr ? object->GetHistory()->GetMaxPos() : 0;
    cmp_.SetObject(object, maxPos);
    // The largest radius is given full quality without being measured; Measure starts one step
    // below it.
    curve->points.Insert(0, QualPoint{float(p_.maxRad), 1.0f});
    Measure(object, maxPos, curve->points, progress);
    Finish(curve->points);
}

} // namespace

QCGenerator* CreateQCGenerator() {
    return new QCGeneratorImpl(strptr(kQCParamText));
}

// A text that fails to read still yields a generator, not null; QCGeneratorReadyQ tells the two
// cases apart.
QCGenerator* CreateQCGenerator(strptr paramText) {
    return new QCGeneratorImpl(paramText);
}

// Null, or a generator of another class, answers false through the cast.
bool QCGeneratorReadyQ(QCGenerator* generator) {
    auto* impl = dynamic_cast<QCGeneratorImpl*>(generator);
    return impl != nullptr && impl->ReadyQ();
}

} // namespace zel
