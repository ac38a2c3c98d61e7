/*
 * Splits triangles recursively at the midpoints of edges that fail a flatness, length or
 * minimum-level test, and sends the final pieces to a renderer or a mesh freezer. Prepare and
 * PrepareHook set up drawing, after which each drawn face goes through Draw; Freeze does its own
 * setup and walks the object's face list. Both paths meet in SplitFace, which sets corner weights
 * and edge data, and then in Split. A non-null freezer_ selects the freezer as output, and level_
 * holds the recursion depth shared by Split and Decide. Edge data exists so that two faces sharing
 * an edge can decide alike.
 */
#include "meshedit/Subdivider.h"

#include "meshedit/DuFreezer.h"
#include "meshedit/FrVert.h"
#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/NormStorage.h"
#include "platform/renderers/VirtRenderer.h"
#include "undo/VertSel.h"

#include <cmath>
#include <cstddef>

using namespace zel;

namespace subdivider {

// A freezer record begins with the renderer's vertex record.
static_assert(offsetof(FrVert, normal) == offsetof(VRVert, normal) &&
                  offsetof(FrVert, tcoord) == offsetof(VRVert, tcoord) &&
                  offsetof(FrVert, color) == offsetof(VRVert, color) &&
                  offsetof(FrVert, position) == offsetof(VRVert, position) &&
                  offsetof(FrVert, user) == offsetof(VRVert, user),
              "FrVert starts with the fields of VRVert");

namespace {

constexpr float kMinAngle = 2.0f, kMaxAngle = 90.0f;
constexpr float kPi = 3.1415927f, kDegToHalfTurn = 0.0055555557f; // cos(angle * pi / 180)
constexpr double kTinyLength2 = 2.2250738585072014e-308;
constexpr float kUnitTolerance = 9.999999974752427e-7f; // | |n|^2 - 1 | below this: a unit normal
constexpr float kLift = 0.125f;
constexpr int kWireMode = 2;
constexpr int kFlatShading = 16;

FVector Normalised(const FVector& n) {
    return n * float(1.0 / std::sqrt(double(n * n) + kTinyLength2));
}

bool UnitQ(const FVector& n) {
    return std::fabs(n * n - 1.0f) < kUnitTolerance;
}

VRVert ToVR(const FrVert& f) {
    VRVert v;
    v.normal = f.normal;
    v.tcoord = f.tcoord;
    for (int i = 0; i < 4; i++)
        v.color[i] = f.color[i];
    v.position = f.position;
    v.user = f.user;
    return v;
}

FrVert FromVR(const VRVert& v, int fmt) {
    FrVert f;
    f.position = v.position;
    // Fields the format does not announce keep their defaults, so nothing is read from parts of v
    // the caller has not declared as filled.
    if (fmt & VRVERT_TCOORDS) f.tcoord = v.tcoord;
    if (fmt & VRVERT_NORMAL) f.normal = v.normal;
    if (fmt & VRVERT_COLOR)
        for (int i = 0; i < 4; i++)
            f.color[i] = v.color[i];
    return f;
}

bool Carries(const DuFace* f, int mask) {
    return (f->flags & uint32_t(mask)) != 0;
}

// The neighbour across slot j when it points back, else null.
DuFace* ProperNeighbour(const DuFace* f, int j) {
    DuEFace* r = f->n[j];
    if (!r) return nullptr;
    DuFace* g = FaceOf(r);
    // A link that is not returned counts as no neighbour, so SplitFace treats such an edge like an
    // open border.
    return g->n[CornerOf(r)] == MakeEFace(const_cast<DuFace*>(f), j) ? g : nullptr;
}

// Needed when a piece runs along an edge against its stored direction: normals and weights must
// swap together.
SubDriver::EdgeEnds Reversed(const SubDriver::EdgeEnds& e) {
    SubDriver::EdgeEnds r;
    r.n[0] = e.n[1], r.n[1] = e.n[0], r.w[0] = e.w[1], r.w[1] = e.w[0];
    return r;
}

SubDriver::EdgeEnds Inner(const FrVert& u, const FrVert& v) {
    SubDriver::EdgeEnds e;
    e.n[0] = u.normal, e.n[1] = v.normal, e.w[0] = u.weight, e.w[1] = v.weight;
    return e;
}

} // namespace

void SubOpts::Reset() {
    angleTest = false;
    smoothMidpoints = true;
    lengthTest = false;
    angleLimit = 90.0f;
    lengthLimit = 1.0f;
    minLevel = 0;
    maxLevel = 3;
    selectionWeight = 0.0f;
}

refptr<SubDriver> CreateSubDriver() {
    return refptr<SubDriver>(new SubDriver());
}

int SubDriver::Release() {
    const int n = int(--refs_);
    if (n == 0) delete this;
    return n;
}

void SubDriver::TakeOptions(DuTrans* obj, const SubOpts* opts) {
    // Kept by pointer and read again during splitting for the levels and the length test, so the
    // options must outlive the drawing or freezing that follows.
    opts_ = opts;
    float angle = opts->angleLimit;
    // Written as a negated comparison so that a NaN angle also becomes the minimum.
    if (!(angle >= kMinAngle)) angle = kMinAngle;
    if (angle > kMaxAngle) angle = kMaxAngle;
    cosLimit_ = std::cos(angle * kPi * kDegToHalfTurn);
    // Squared once here, so Decide can compare squared lengths without a root.
    lengthLimit2_ = opts->lengthLimit * opts->lengthLimit;
    angleTest_ = opts->angleTest;
    smooth_ = opts->smoothMidpoints;
    weighted_ = opts->selectionWeight != 0.0f;
    facesSelected_ = AnyFacesSelectedQ(obj);
    const bool vertsSelected = AnyVertsSelectedQ(obj);
    vertWeights_ = vertsSelected ? &GetVertSel(obj)->GetWeights() : nullptr;
    // 0 lets all faces through to SplitFace. Selected faces take precedence over selected
    // vertices. With a weight set but nothing selected the mask is 0 too, yet all corner weights
    // are then 0 and Decide refuses each edge.
    faceMask_ = !weighted_ ? 0 : facesSelected_ ? FACE_SELECTED : vertsSelected ? ANY_VERT_SELECTED : 0;
    if (NormalOptionQ()) {
        obj->norms.ComputeNorms(false);
        // Without normals neither the angle test nor the lifted midpoints can work. The members
        // are switched off, and the caller's options stay as they were.
        if (!obj->norms.HasNormalsQ()) angleTest_ = smooth_ = false;
    }
}

void SubDriver::Prepare(DuTrans* obj, const SubOpts* opts) {
    if (!obj || !opts) return;
    TakeOptions(obj, opts);
    obj_ = obj;
}

void SubDriver::PrepareHook(VirtRenderer& r, int flags) {
    renderer_ = &r;
    givenFlags_ = flags;
    // Two sets of flags: workFlags_ says what Midpoint interpolates, normals included when the
    // options need them, while givenFlags_ is what the renderer is told.
    workFlags_ = flags | (NormalOptionQ() ? VRVERT_NORMAL : 0);
}

void SubDriver::DrawSeg(VRVert& a, VRVert& b) {
    renderer_->DrawSegment(a, b, givenFlags_);
}

void SubDriver::BeginWireFaces() {
    // One saved mode only, so each begin needs its end before the next begin.
    savedMode_ = renderer_->GetMode();
    renderer_->SetMode(kWireMode);
    renderer_->BeginWireFaces();
}

void SubDriver::EndWireFaces() {
    renderer_->EndWireFaces();
    renderer_->SetMode(savedMode_);
}

void SubDriver::DrawFace(DuFace* face, VRVert* const verts) {
    Draw(face, verts, true);
}

void SubDriver::DrawWireFace(DuFace* face, VRVert* const verts, int) {
    Draw(face, verts, false);
}

void SubDriver::Draw(DuFace* face, VRVert* const v, bool flatForMasked) {
    // A face outside the mask is drawn whole, exactly as it was handed in.
    if (faceMask_ && !Carries(face, faceMask_)) {
        if (flatForMasked && (givenFlags_ & kFlatShading))
            renderer_->SetFaceNormal(UnitNormal(v[0].position, v[1].position, v[2].position));
        renderer_->DrawTriangle(v[0], v[1], v[2], givenFlags_);
        return;
    }
    FrVert a = FromVR(v[0], givenFlags_), b = FromVR(v[1], givenFlags_), c = FromVR(v[2], givenFlags_);
    // The caller's vertices carry no normals but the options need them, so they come from the
    // object. This works only after Prepare has set obj_.
    if (NormalOptionQ() && !(givenFlags_ & VRVERT_NORMAL) && obj_)
        obj_->norms.GetNormals(face, a.normal, b.normal, c.normal);
    SplitFace(face, a, b, c);
}

void SubDriver::Freeze(DuTrans* obj, const SubOpts* opts) {
    if (!obj || !opts) return;
    TakeOptions(obj, opts);
    obj_ = obj;
    DuFreezer freezer;
    freezer.Init(obj, nullptr);
    freezer_ = &freezer;
    workFlags_ = freezer.attrFlags | (NormalOptionQ() ? FACE_ATTR_NORMALS : 0);
    if (NormalOptionQ()) freezer.attrFlags |= FACE_ATTR_NORMALS;
    // The faces made are appended to the list: only the faces there at the start are roots.
    int count = obj->GetNumFaces();
    for (DuFace* f = obj->GetFaceList(); f && count > 0; count--) {
        // Read before the split, while the face is still as it was in the list.
        DuFace* next = f->next;
        if (!faceMask_ || Carries(f, faceMask_)) {
            freezer.SetRootFace(f);
            // The flag keeps a face that is already marked from being entered in replaced a second
            // time.
            if (!(f->flags & FACE_REMOVED)) {
                f->flags |= FACE_REMOVED;
                freezer.replaced.Add(f);
            }
            FrVert a, b, c;
            freezer.GetFace(f, a, b, c);
            // Overwrites whatever normals GetFace supplied with those the angle test and the lift
            // are to use.
            if (NormalOptionQ()) obj->norms.GetNormals(f, a.normal, b.normal, c.normal);
            SplitFace(f, a, b, c);
        }
        f = next;
    }
    freezer.Finish(true);
    freezer_ = nullptr;
}

void SubDriver::SplitFace(DuFace* face, FrVert& a, FrVert& b, FrVert& c) {
    FrVert* v[3] = {&a, &b, &c};
    // Stage 1: corner weights, and which neighbours carry the face mask.
    const bool byFaces = weighted_ && facesSelected_;
    bool neighCarries[3] = {false, false, false};
    for (int k = 0; k < 3; k++) {
        if (byFaces) {
            v[k]->weight = Carries(face, faceMask_) ? 1.0f : 0.0f;
            const DuFace* g = ProperNeighbour(face, k);
            neighCarries[k] = g && Carries(g, faceMask_);
        } else {
            const int id = face->v[k] ? face->v[k]->id : -1;
            // A missing vertex, no vertex selection or an id beyond the weight array all give
            // weight 0.
            v[k]->weight = vertWeights_ && id >= 0 && id < vertWeights_->Count() ? (*vertWeights_)[id] : 0.0f;
        }
    }
    // Stage 2: the variant.
    const bool border =
        byFaces && Carries(face, faceMask_) && !(neighCarries[0] && neighCarries[1] && neighCarries[2]);
    const bool perCorner = obj_ && NormalOptionQ() && GetNormStorage(obj_->norms) == NormStorage::PerCorner;
    if (!border && !perCorner) {
        Split(a, b, c, nullptr);
        return;
    }
    // Stage 3: the ends of each edge k (corner k to k + 1, across slot k + 2).
    EdgeEnds ends[3];
    for (int k = 0; k < 3; k++) {
        const int k1 = Next3(k), slot = Prev3(k);
        EdgeEnds& e = ends[k];
        if (border) {
            // Weight 0 makes Decide refuse the edge at all levels. The selected face therefore
            // gets no new point on an edge whose other side stays whole, and no gap opens there.
            e.w[0] = e.w[1] = neighCarries[slot] ? 1.0f : 0.0f;
        } else {
            e.w[0] = v[k]->weight;
            e.w[1] = v[k1]->weight;
        }
        e.n[0] = v[k]->normal;
        e.n[1] = v[k1]->normal;
        if (!NormalOptionQ() || !obj_) continue;
        const DuFace* g = ProperNeighbour(face, slot);
        if (!g) continue;
        FVector gn[3];
        obj_->norms.GetNormals(g, gn[0], gn[1], gn[2]);
        const int g0 = g->CornerOfVert(face->v[k]), g1 = g->CornerOfVert(face->v[k1]);
        if (g0 < 0 || g1 < 0) continue;
        // Takes the pair of normals that spreads further. With own product 0.9 and the neighbour's
        // 0.7, this face takes the neighbour's pair; seen from the other side 0.7 < 0.9 keeps that
        // same pair, so both faces use equal normals.
        const bool own = e.n[0] * e.n[1] < gn[g0] * gn[g1];
        e.n[0] = Normalised(own ? e.n[0] : gn[g0]);
        e.n[1] = Normalised(own ? e.n[1] : gn[g1]);
    }
    Split(a, b, c, ends);
}

bool SubDriver::Decide(const FrVert& x, const FrVert& y, const EdgeEnds* e) const {
    float w = 1.0f;
    if (weighted_) {
        w = e ? e->w[0] + e->w[1] : x.weight + y.weight;
        // Comes before the minimum level, so an edge of weight 0 stays whole even where splitting
        // is otherwise forced.
        if (w == 0.0f) return false;
    }
    // Split has already raised level_, so it is 1 for the original triangle. minLevel = 2 forces
    // the first two rounds, minLevel = 0 none.
    if (level_ <= opts_->minLevel) return true;
    if (angleTest_) {
        const FVector& nx = e ? e->n[0] : x.normal;
        const FVector& ny = e ? e->n[1] : y.normal;
        // A smaller cosine means a wider angle. Normals taken from the vertices count only if both
        // have unit length, as otherwise the product is no cosine.
        if ((e || (UnitQ(nx) && UnitQ(ny))) && cosLimit_ > nx * ny) return true;
    }
    if (opts_->lengthTest) {
        const FVector d = x.position - y.position;
        // A heavier edge splits sooner: with a limit of 1 and both weights 1, w is 2 and anything
        // longer than 0.5 is split.
        if ((d * d) * (w * w) > lengthLimit2_) return true;
    }
    return false;
}

void SubDriver::Midpoint(FrVert& m, const FrVert& x, const FrVert& y, const EdgeEnds* e) {
    m = FrVert();
    m.position = (x.position + y.position) * 0.5f;
    if (smooth_) {
        const FVector& nx = e ? e->n[0] : x.normal;
        const FVector& ny = e ? e->n[1] : y.normal;
        const FVector d = y.position - x.position;
        // Bends the midpoint towards the curve the normals suggest. For x = (0,0), y = (2,0) and
        // normals (-0.6,0.8) and (0.6,0.8) the two terms add (0.09,0.12) and (-0.09,0.12), moving
        // (1,0) to (1,0.24). Swapping x and y gives the same lift, which suits neighbours that run
        // along the edge in opposite directions.
        m.position += ny * ((d * ny) * kLift);
        m.position -= nx * ((d * nx) * kLift);
    }
    if (workFlags_ & VRVERT_COLOR)
        for (int i = 0; i < 4; i++)
            m.color[i] = (x.color[i] + y.color[i]) * 0.5f;
    if (workFlags_ & VRVERT_TCOORDS) m.tcoord = (x.tcoord + y.tcoord) * 0.5f;
    if (workFlags_ & VRVERT_NORMAL) m.normal = Normalised(x.normal + y.normal);
    if (vertWeights_ || weighted_) m.weight = (x.weight + y.weight) * 0.5f;
    // Last, when position, attributes and weight of m are complete.
    if (freezer_) freezer_->AddVert(m, x, y, 0);
}

void SubDriver::Leaf(const FrVert& a, const FrVert& b, const FrVert& c) {
    if (freezer_) {
        freezer_->AddFace(a, b, c);
        return;
    }
    if (givenFlags_ & kFlatShading) renderer_->SetFaceNormal(UnitNormal(a.position, b.position, c.position));
    renderer_->DrawTriangle(ToVR(a), ToVR(b), ToVR(c), givenFlags_);
}

void SubDriver::Split(FrVert& a, FrVert& b, FrVert& c, const EdgeEnds* ends) {
    // Tested before level_ is raised, so maxLevel = 3 allows three rounds and at most 64 pieces.
    // It also wins over a larger minLevel.
    if (level_ >= opts_->maxLevel) return Leaf(a, b, c);
    level_++;
    // One bit per edge: 4 for a-b, 2 for b-c, 1 for c-a. Splitting a-b and c-a gives 5.
    const int code = (Decide(a, b, ends ? &ends[0] : nullptr) ? 4 : 0) |
                     (Decide(b, c, ends ? &ends[1] : nullptr) ? 2 : 0) |
                     (Decide(c, a, ends ? &ends[2] : nullptr) ? 1 : 0);
    if (code == 0) {
        level_--;
        return Leaf(a, b, c);
    }
    // Points: a b c, then the midpoints of a-b, b-c, c-a (those of split edges).
    FrVert m[3];
    EdgeEnds half[3][2];
    const int splitBit[3] = {4, 2, 1};
    FrVert* pt[6] = {&a, &b, &c, &m[0], &m[1], &m[2]};
    for (int k = 0; k < 3; k++) {
        if (!(code & splitBit[k])) continue;
        FrVert& x = *pt[k];
        FrVert& y = *pt[(k + 1) % 3];
        Midpoint(m[k], x, y, ends ? &ends[k] : nullptr);
        if (ends) {
            const EdgeEnds& e = ends[k];
            // The new end comes from the edge's own ends, not from the midpoint vertex, so two
            // faces starting from the same ends keep deciding alike on each half. Ends of weight 1
            // and 0 give halves of 1, 0.5 and 0.5, 0.
            const FVector mn = Normalised(e.n[0] + e.n[1]);
            const float mw = (e.w[0] + e.w[1]) * 0.5f;
            half[k][0] = e, half[k][0].n[1] = mn, half[k][0].w[1] = mw;
            half[k][1] = e, half[k][1].n[0] = mn, half[k][1].w[0] = mw;
        }
    }
    // The ends of the edge between points i and j of a piece.
    auto endsOf = [&](int i, int j) {
        for (int k = 0; k < 3; k++) {
            const int s = k, t = (k + 1) % 3, mid = 3 + k;
            if (i == s && j == t) return ends[k];
            if (i == t && j == s) return Reversed(ends[k]);
            if (i == s && j == mid) return half[k][0];
            if (i == mid && j == s) return Reversed(half[k][0]);
            if (i == mid && j == t) return half[k][1];
            if (i == t && j == mid) return Reversed(half[k][1]);
        }
        // An edge inside the triangle is shared only by pieces of this split, so the data of its
        // two points is enough.
        return Inner(*pt[i], *pt[j]);
    };
    auto piece = [&](int i, int j, int k) {
        if (!ends) return Split(*pt[i], *pt[j], *pt[k], nullptr);
        const EdgeEnds e[3] = {endsOf(i, j), endsOf(j, k), endsOf(k, i)};
        Split(*pt[i], *pt[j], *pt[k], e);
    };
    // The quad (P, Q, MQ, MP) by its longer diagonal.
    auto quad = [&](int P, int Q, int MQ, int MP) {
        const FVector d1 = pt[P]->position - pt[MQ]->position, d2 = pt[Q]->position - pt[MP]->position;
        // On equal lengths the cut runs from Q to MP. Both choices keep the corner order of the
        // parent.
        if (d1.Length() > d2.Length()) {
            piece(P, MQ, MP);
            piece(P, Q, MQ);
        } else {
            piece(Q, MQ, MP);
            piece(P, Q, MP);
        }
    };
    enum { A, B, C, MAB, MBC, MCA };
    // All cases keep the winding of a, b, c, since Leaf derives the flat normal from the corner
    // order. One split edge gives two pieces, two give a corner piece plus a quad, three give four
    // pieces.
    switch (code) {
    case 1:
        piece(B, C, MCA), piece(A, B, MCA);
        break;
    case 2:
        piece(A, B, MBC), piece(C, A, MBC);
        break;
    case 3:
        piece(C, MCA, MBC), quad(A, B, MBC, MCA);
        break;
    case 4:
        piece(C, A, MAB), piece(B, C, MAB);
        break;
    case 5:
        piece(A, MAB, MCA), quad(B, C, MCA, MAB);
        break;
    case 6:
        piece(B, MBC, MAB), quad(C, A, MAB, MBC);
        break;
    default:
        piece(A, MAB, MCA), piece(B, MBC, MAB), piece(C, MCA, MBC), piece(MAB, MBC, MCA);
        break;
    }
    // Undoes the increment above, so that level_ is back at its old value for the next sibling or
    // face.
    level_--;
}

} // namespace subdivider
