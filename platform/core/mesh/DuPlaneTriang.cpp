#include "platform/core/mesh/DuPlaneTriang.h"

#include "platform/core/ErrorX.h"
#include "platform/core/geom/Orient2.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace zel {

namespace {

// Flips per insertion before legalising gives up (a Delaunay insertion needs a handful).
constexpr int kMaxFlips = 4096;
// A flip needs the fourth point this far inside the circle, relative to the determinant's size, so
// that rounding in the test cannot make two flips undo each other forever.
constexpr double kInCircleMargin = 1e-10;
// Work per side insertion, per vertex of the triangulation (every step advances along the side or
// splits it at a crossing).
constexpr long kStepsPerVert = 8;
constexpr long kMinSteps = 1024;
// A crossing snaps to a vertex this many float steps (of its magnitude) away, and a side passing
// that close to an end of the side it crosses runs through that end: crossings that rounding places
// next to each other share one vertex instead of cascading into ever closer ones.
constexpr double kSnapSteps = 8.0;
// Among the subnormal floats (a fixed step) two steps do.
constexpr double kSnapMinSteps = 2.0;
// Relative tolerance of the covered-area check.
constexpr double kAreaTolerance = 1e-9;
// Steps of a location walk per face before it falls back to a scan of every face.
constexpr int kWalkStepsPerFace = 2;
constexpr int kMinWalkSteps = 64;

bool FiniteQ(const DPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Finite and within float range (NaN fails both comparisons).
bool FloatRangeQ(const DPoint& p) {
    return std::fabs(p.x) <= FLT_MAX && std::fabs(p.y) <= FLT_MAX;
}

// The frame's margin around a box: at least the box's size and half its largest coordinate, so that
// the frame is strictly larger in every direction; 1.0 around a single point at the origin.
double FrameMargin(const DPoint& lo, const DPoint& hi) {
    const double size = std::max(hi.x - lo.x, hi.y - lo.y);
    const double big = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y)});
    const double m = std::max(size, 0.5 * big);
    return m > 0.0 ? m : 1.0;
}

// Whether d lies inside the circle through the counter-clockwise triangle a, b, c (by a margin).
bool InCircleQ(const DPoint& a, const DPoint& b, const DPoint& c, const DPoint& d) {
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const double ab = adx * bdy - bdx * ady, bc = bdx * cdy - cdx * bdy, ca = cdx * ady - adx * cdy;
    const double det = al * bc + bl * ca + cl * ab;
    const double size = al * std::fabs(bc) + bl * std::fabs(ca) + cl * std::fabs(ab);
    return std::isfinite(det) && det > kInCircleMargin * size;
}

} // namespace

DuPlaneTriang::DuPlaneTriang(const DPoint& lo, const DPoint& hi) {
    if (!FloatRangeQ(lo) || !FloatRangeQ(hi))
        throw ErrorX("DuPlaneTriang: the frame box is beyond float range");
    BuildFrame(lo, hi);
}

DuPlaneTriang::~DuPlaneTriang() = default;

bool DuPlaneTriang::InFrameQ(const DPoint& p) const {
    return p.x > frameLo_.x && p.x < frameHi_.x && p.y > frameLo_.y && p.y < frameHi_.y;
}

void DuPlaneTriang::BuildFrame(const DPoint& lo, const DPoint& hiIn) {
    DPoint hi = hiIn;
    if (!(lo.x <= hi.x && lo.y <= hi.y)) hi = lo;
    dataLo_ = lo;
    dataHi_ = hi;
    const double m = FrameMargin(lo, hi);
    frameLo_ = DPoint(lo.x - m, lo.y - m);
    frameHi_ = DPoint(hi.x + m, hi.y + m);
    DuVert* c[kFrameVerts] = {NewVert(frameLo_), NewVert(DPoint(frameHi_.x, frameLo_.y)), NewVert(frameHi_),
                              NewVert(DPoint(frameLo_.x, frameHi_.y))};
    DuFace* f0 = AddNewFace(0);
    DuFace* f1 = AddNewFace(0);
    sides_.assign(std::size_t(GetFIndSpan()), {0, 0, 0});
    f0->setverts(c[0], c[1], c[2]);
    f1->setverts(c[0], c[2], c[3]);
    // The diagonal c0..c2: opposite corner 1 of f0 and corner 2 of f1.
    f0->n[1] = MakeEFace(f1, 2);
    f1->n[2] = MakeEFace(f0, 1);
    vface_[std::size_t(c[0]->id)] = f0;
    vface_[std::size_t(c[1]->id)] = f0;
    vface_[std::size_t(c[2]->id)] = f0;
    vface_[std::size_t(c[3]->id)] = f1;
    start_ = last_ = f0;
}

DuVert* DuPlaneTriang::NewVert(const DPoint& p) {
    DuVert* v = AddNewVert(0);
    const std::size_t span = std::size_t(GetVIndSpan());
    if (pos_.size() < span) {
        pos_.resize(span);
        vface_.resize(span, nullptr);
    }
    pos_[std::size_t(v->id)] = p;
    return v;
}

DuFace* DuPlaneTriang::LocateFace(const DPoint& p, const DuFace* start) const {
    if (!FiniteQ(p)) return nullptr;
    if (p.x < frameLo_.x || p.x > frameHi_.x || p.y < frameLo_.y || p.y > frameHi_.y) return nullptr;
    const DuFace* f = start ? start : start_;
    if (!f) return nullptr;
    // A visibility walk that tries the edges in a pseudo-random order, so that it cannot cycle on a
    // triangulation that is not Delaunay; a bounded walk falls back to a scan.
    uint32_t rng = 0x9e3779b9u;
    const int maxSteps = kWalkStepsPerFace * GetNumFaces() + kMinWalkSteps;
    for (int step = 0; step < maxSteps; ++step) {
        rng = rng * 1664525u + 1013904223u;
        const int first = int((rng >> 16) % 3u);
        bool moved = false;
        for (int e = 0; e < 3; ++e) {
            const int k = (first + e) % 3;
            if (Orient2Sign(Pos(f->v[Next3(k)]), Pos(f->v[Prev3(k)]), p) < 0) {
                if (!f->n[k]) return nullptr;
                f = FaceOf(f->n[k]);
                moved = true;
                break;
            }
        }
        if (!moved) {
            start_ = const_cast<DuFace*>(f);
            return start_;
        }
    }
    for (DuFace* g = GetFaceList(); g; g = g->next) {
        bool in = true;
        for (int k = 0; k < 3 && in; ++k)
            in = Orient2Sign(Pos(g->v[Next3(k)]), Pos(g->v[Prev3(k)]), p) >= 0;
        if (in) {
            start_ = g;
            return g;
        }
    }
    return nullptr;
}

DuVert* DuPlaneTriang::InsertPoint(const DPoint& given) {
    // Rounded to float; beyond float range (or not finite) it is left out.
    if (!FloatRangeQ(given)) return nullptr;
    const DPoint p(RoundToFloat(given.x), RoundToFloat(given.y));
    DuVert* v = InsertAt(p, nullptr);
    if (v) {
        points_.push_back(p);
        dataLo_ = DPoint(std::min(dataLo_.x, p.x), std::min(dataLo_.y, p.y));
        dataHi_ = DPoint(std::max(dataHi_.x, p.x), std::max(dataHi_.y, p.y));
    }
    return v;
}

DuVert* DuPlaneTriang::InsertAt(const DPoint& p, const DuFace* hint, double snap) {
    if (!FiniteQ(p) || !InFrameQ(p)) return nullptr;
    DuFace* f = LocateFace(p, hint ? hint : last_);
    if (!f) return nullptr;
    for (int i = 0; i < 3; ++i)
        if (Pos(f->v[i]) == p) return f->v[i];
    if (snap > 0.0) {
        // The nearest vertex of the face or its neighbours within `snap` (in each coordinate).
        DuVert* best = nullptr;
        double bestDist = snap;
        auto consider = [&](DuVert* v) {
            if (FrameVertQ(v)) return;
            const DPoint d = Pos(v) - p;
            const double dist = std::max(std::fabs(d.x), std::fabs(d.y));
            if (dist <= bestDist) {
                best = v;
                bestDist = dist;
            }
        };
        for (int k = 0; k < 3; ++k) {
            consider(f->v[k]);
            if (DuEFace* r = f->n[k]) consider(FaceOf(r)->v[CornerOf(r)]);
        }
        if (best) return best;
    }
    int o[3];
    int zeros = 0, zeroSlot = -1;
    for (int k = 0; k < 3; ++k) {
        o[k] = Orient2Sign(Pos(f->v[Next3(k)]), Pos(f->v[Prev3(k)]), p);
        if (o[k] == 0) {
            ++zeros;
            zeroSlot = k;
        }
    }
    if (zeros > 1) {
        // On two edge lines: at their common corner (equal coordinates were answered above).
        for (int i = 0; i < 3; ++i)
            if (o[Next3(i)] == 0 && o[Prev3(i)] == 0) return f->v[i];
        return nullptr;
    }
    std::vector<DuFace*> made;
    DuVert* v = nullptr;
    if (zeros == 1) {
        // On the edge b..c opposite corner k: split both faces of the edge.
        const int k = zeroSlot;
        if (!f->n[k]) return nullptr; // on the frame's side: not strictly inside the frame
        DuFace* g = FaceOf(f->n[k]);
        DuVert* a = f->v[k];
        DuVert* b = f->v[Next3(k)];
        DuVert* c = f->v[Prev3(k)];
        DuVert* d = g->v[CornerOf(f->n[k])];
        const int count = SideCount(f, k);
        v = NewVert(p);
        made = Replace({f, g}, {Tri{v, c, a}, Tri{v, a, b}, Tri{v, b, d}, Tri{v, d, c}},
                       {EdgeCount{b, v, count}, EdgeCount{v, c, count}});
    } else {
        DuVert* a = f->v[0];
        DuVert* b = f->v[1];
        DuVert* c = f->v[2];
        v = NewVert(p);
        made = Replace({f}, {Tri{v, b, c}, Tri{v, c, a}, Tri{v, a, b}}, {});
    }
    std::vector<std::pair<DuFace*, int>> edges;
    for (DuFace* g : made)
        edges.emplace_back(g, v->id);
    Legalize(std::move(edges));
    return v;
}

std::vector<DuFace*> DuPlaneTriang::Replace(const std::vector<DuFace*>& old, const std::vector<Tri>& tris,
                                            const std::vector<EdgeCount>& counts) {
    struct Border {
        DuVert* from;
        DuVert* to;
        DuEFace* outer;
        int count;
    };
    std::vector<Border> border;
    std::vector<EdgeCount> kept;
    auto inOld = [&old](const DuFace* g) { return std::find(old.begin(), old.end(), g) != old.end(); };
    for (DuFace* f : old)
        for (int k = 0; k < 3; ++k) {
            DuVert* from = f->v[Next3(k)];
            DuVert* to = f->v[Prev3(k)];
            DuEFace* r = f->n[k];
            const int count = SideCount(f, k);
            if (r && inOld(FaceOf(r)))
                kept.push_back(EdgeCount{from, to, count});
            else
                border.push_back(Border{from, to, r, count});
        }
    auto undirected = [](const std::vector<EdgeCount>& list, DuVert* u, DuVert* w, int& count) {
        for (const EdgeCount& e : list)
            if ((e.u == u && e.w == w) || (e.u == w && e.w == u)) {
                count = e.count;
                return true;
            }
        return false;
    };

    std::vector<DuFace*> faces(tris.size());
    for (std::size_t i = 0; i < tris.size(); ++i)
        faces[i] = i < old.size() ? old[i] : AddNewFace(0);
    if (sides_.size() < std::size_t(GetFIndSpan())) sides_.resize(std::size_t(GetFIndSpan()), {0, 0, 0});
    for (std::size_t i = 0; i < tris.size(); ++i) {
        DuFace* f = faces[i];
        f->flags = 0;
        f->setverts(tris[i][0], tris[i][1], tris[i][2]);
        f->setneighs(nullptr, nullptr, nullptr);
        sides_[std::size_t(f->id)] = {0, 0, 0};
    }
    for (std::size_t i = 0; i < tris.size(); ++i) {
        DuFace* f = faces[i];
        for (int k = 0; k < 3; ++k) {
            DuVert* from = f->v[Next3(k)];
            DuVert* to = f->v[Prev3(k)];
            auto b = std::find_if(border.begin(), border.end(),
                                  [&](const Border& e) { return e.from == from && e.to == to; });
            if (b != border.end()) {
                f->n[k] = b->outer;
                if (b->outer) FaceOf(b->outer)->n[CornerOf(b->outer)] = MakeEFace(f, k);
                sides_[std::size_t(f->id)][std::size_t(k)] = b->count;
                continue;
            }
            for (std::size_t j = 0; j < tris.size() && !f->n[k]; ++j)
                for (int kk = 0; kk < 3; ++kk)
                    if (faces[j]->v[Next3(kk)] == to && faces[j]->v[Prev3(kk)] == from) {
                        f->n[k] = MakeEFace(faces[j], kk);
                        break;
                    }
            int count = 0;
            if (!undirected(counts, from, to, count)) undirected(kept, from, to, count);
            sides_[std::size_t(f->id)][std::size_t(k)] = count;
        }
    }
    for (DuFace* f : faces)
        for (DuVert* v : f->v)
            vface_[std::size_t(v->id)] = f;
    if (!faces.empty()) last_ = faces.front();
    return faces;
}

void DuPlaneTriang::Legalize(std::vector<std::pair<DuFace*, int>> edges) {
    // Each entry: a face and the id of the vertex whose opposite edge is to be checked. Faces are
    // reused by flips, so the vertex is looked up again.
    int flips = 0;
    while (!edges.empty() && flips < kMaxFlips) {
        auto [f, vid] = edges.back();
        edges.pop_back();
        int k = -1;
        for (int i = 0; i < 3; ++i)
            if (f->v[i]->id == vid) k = i;
        if (k < 0 || !f->n[k] || SideCount(f, k) > 0) continue;
        DuFace* g = FaceOf(f->n[k]);
        DuVert* p = f->v[k];
        DuVert* b = f->v[Next3(k)];
        DuVert* c = f->v[Prev3(k)];
        DuVert* d = g->v[CornerOf(f->n[k])];
        if (!InCircleQ(Pos(p), Pos(b), Pos(c), Pos(d))) continue;
        if (Orient2Sign(Pos(p), Pos(b), Pos(d)) <= 0 || Orient2Sign(Pos(p), Pos(d), Pos(c)) <= 0) continue;
        const std::vector<DuFace*> made = Replace({f, g}, {Tri{p, b, d}, Tri{p, d, c}}, {});
        ++flips;
        edges.emplace_back(made[0], vid);
        edges.emplace_back(made[1], vid);
    }
}

void DuPlaneTriang::AddSideCount(DuFace* f, int k, int count) {
    sides_[std::size_t(f->id)][std::size_t(k)] += count;
    if (DuEFace* r = f->n[k]) sides_[std::size_t(FaceOf(r)->id)][std::size_t(CornerOf(r))] += count;
}

bool DuPlaneTriang::FindEdge(DuVert* u, DuVert* w, DuFace*& f, int& k) const {
    DuFace* start = vface_[std::size_t(u->id)];
    if (!start) return false;
    DuFace* g = start;
    for (int steps = 0; steps <= GetNumFaces(); ++steps) {
        const int i = g->CornerOfVert(u);
        if (i < 0) return false;
        if (g->v[Next3(i)] == w) {
            f = g;
            k = Prev3(i);
            return true;
        }
        DuEFace* r = g->n[Next3(i)];
        if (!r) break;
        g = FaceOf(r);
        if (g == start) return false;
    }
    // An open fan (a frame corner): scan every face.
    for (DuFace* h = GetFaceList(); h; h = h->next) {
        const int i = h->CornerOfVert(u);
        if (i >= 0 && h->v[Next3(i)] == w) {
            f = h;
            k = Prev3(i);
            return true;
        }
    }
    return false;
}

bool DuPlaneTriang::InsertSide(DuVert* a, DuVert* b, int count) {
    if (!a || !b || count == 0) return true;
    inputSides_.push_back(Side{Pos(a), Pos(b), count});
    return Constrain(a, b, count);
}

bool DuPlaneTriang::Constrain(DuVert* a, DuVert* b, int count) {
    std::vector<Task> pending{Task{a, b, count}};
    long budget = kStepsPerVert * long(GetNumVerts()) + kMinSteps;
    bool whole = true;
    while (!pending.empty()) {
        if (--budget < 0) {
            dropped_ += int(pending.size());
            return false;
        }
        const Task t = pending.back();
        pending.pop_back();
        if (t.a == t.b || FrameVertQ(t.a) || FrameVertQ(t.b)) continue;
        if (!SideStep(t, pending)) {
            ++dropped_;
            whole = false;
        }
    }
    return whole;
}

bool DuPlaneTriang::SideStep(const Task& t, std::vector<Task>& pending) {
    DuVert* a = t.a;
    DuVert* b = t.b;
    const DPoint pa = Pos(a), pb = Pos(b);
    DuFace* start = vface_[std::size_t(a->id)];
    DuFace* f = start;
    for (int steps = 0; f && steps <= GetNumFaces(); ++steps) {
        const int i = f->CornerOfVert(a);
        if (i < 0) return false;
        DuVert* p = f->v[Next3(i)];
        DuVert* q = f->v[Prev3(i)];
        if (p == b) {
            AddSideCount(f, Prev3(i), t.count);
            return true;
        }
        const DPoint pp = Pos(p);
        const int op = Orient2Sign(pa, pb, pp);
        if (op == 0 && (pp - pa) * (pb - pa) > 0.0) {
            // p lies on the side between a and b: the edge a..p is the first part.
            AddSideCount(f, Prev3(i), t.count);
            pending.push_back(Task{p, b, t.count});
            return true;
        }
        if (op < 0 && Orient2Sign(pa, pb, Pos(q)) > 0) return CutThrough(f, i, t, pending);
        DuEFace* r = f->n[Next3(i)];
        if (!r) return false; // an open fan: a is a frame corner, never an end of a side
        f = FaceOf(r);
        if (f == start) break;
    }
    return false;
}

bool DuPlaneTriang::CutThrough(DuFace* first, int corner, const Task& t, std::vector<Task>& pending) {
    DuVert* a = t.a;
    const DPoint pa = Pos(a), pb = Pos(t.b);
    std::vector<DuFace*> region{first};
    // The crossed edges run from the right chain to the left chain of the side.
    std::vector<DuVert*> left{first->v[Prev3(corner)]};
    std::vector<DuVert*> right{first->v[Next3(corner)]};
    DuFace* cur = first;
    int slot = corner;
    for (int steps = 0; steps <= GetNumFaces(); ++steps) {
        if (SideCount(cur, slot) > 0) return SplitAtCrossing(cur, slot, t, pending);
        DuEFace* r = cur->n[slot];
        if (!r) return false;
        DuFace* g = FaceOf(r);
        const int gc = CornerOf(r);
        DuVert* x = g->v[gc];
        region.push_back(g);
        if (x == t.b) return Retriangulate(region, left, right, a, x, t.count);
        const int o = Orient2Sign(pa, pb, Pos(x));
        if (o == 0) {
            // x lies on the side: the part a..x is done here, x..b is left for later.
            if (!Retriangulate(region, left, right, a, x, t.count)) return false;
            pending.push_back(Task{x, t.b, t.count});
            return true;
        }
        if (o > 0) {
            left.push_back(x);
            slot = Next3(gc);
        } else {
            right.push_back(x);
            slot = Prev3(gc);
        }
        cur = g;
    }
    return false;
}

bool DuPlaneTriang::EarClip(std::vector<DuVert*> poly, std::vector<Tri>& out) const {
    auto inClosed = [this](const DPoint& p, DuVert* a, DuVert* b, DuVert* c) {
        return Orient2Sign(Pos(a), Pos(b), p) >= 0 && Orient2Sign(Pos(b), Pos(c), p) >= 0 &&
               Orient2Sign(Pos(c), Pos(a), p) >= 0;
    };
    while (poly.size() > 3) {
        const std::size_t n = poly.size();
        bool clipped = false;
        for (std::size_t i = 0; i < n && !clipped; ++i) {
            DuVert* a = poly[(i + n - 1) % n];
            DuVert* b = poly[i];
            DuVert* c = poly[(i + 1) % n];
            if (Orient2Sign(Pos(a), Pos(b), Pos(c)) <= 0) continue;
            bool empty = true;
            for (std::size_t j = 0; j < n && empty; ++j) {
                DuVert* x = poly[j];
                if (x != a && x != b && x != c) empty = !inClosed(Pos(x), a, b, c);
            }
            if (!empty) continue;
            out.push_back(Tri{a, b, c});
            poly.erase(poly.begin() + std::ptrdiff_t(i));
            clipped = true;
        }
        if (!clipped) return false;
    }
    if (poly.size() < 3 || Orient2Sign(Pos(poly[0]), Pos(poly[1]), Pos(poly[2])) <= 0) return false;
    out.push_back(Tri{poly[0], poly[1], poly[2]});
    return true;
}

bool DuPlaneTriang::Retriangulate(const std::vector<DuFace*>& region, const std::vector<DuVert*>& left,
                                  const std::vector<DuVert*>& right, DuVert* a, DuVert* e, int count) {
    std::vector<DuVert*> leftPoly{a, e};
    leftPoly.insert(leftPoly.end(), left.rbegin(), left.rend());
    std::vector<DuVert*> rightPoly{e, a};
    rightPoly.insert(rightPoly.end(), right.begin(), right.end());
    std::vector<Tri> tris;
    if (!EarClip(leftPoly, tris) || !EarClip(rightPoly, tris)) return false;
    if (tris.size() != region.size()) return false;
    const std::vector<DuFace*> made = Replace(region, tris, {EdgeCount{a, e, count}});
    std::vector<std::pair<DuFace*, int>> edges;
    for (DuFace* f : made)
        for (DuVert* v : f->v)
            edges.emplace_back(f, v->id);
    Legalize(std::move(edges));
    return true;
}

namespace {

// How far rounding may have moved a point near p: crossings closer than this to a vertex go through
// the vertex.
double SnapDistance(const DPoint& p) {
    return kSnapSteps * std::max(std::fabs(p.x), std::fabs(p.y)) * FLT_EPSILON + kSnapMinSteps * FLT_TRUE_MIN;
}

// Where a..b crosses u..w (each pair strictly on both sides of the other's line), rounded to float:
// interpolated along the shorter segment from its nearer end, with parameters from accurate
// determinants, so that the error stays near a float step of the crossing's own magnitude.
DPoint CrossingPoint(const DPoint& a, const DPoint& b, const DPoint& u, const DPoint& w) {
    const DPoint ab = b - a, uw = w - u;
    DPoint p0 = u, p1 = w;
    double d0 = Orient2Value(a, b, u), d1 = Orient2Value(a, b, w);
    if (ab * ab < uw * uw) {
        p0 = a;
        p1 = b;
        d0 = Orient2Value(u, w, a);
        d1 = Orient2Value(u, w, b);
    }
    if (std::fabs(d0) > std::fabs(d1)) {
        std::swap(p0, p1);
        std::swap(d0, d1);
    }
    double s = d0 / (d0 - d1);
    if (!(s >= 0.0 && s <= 1.0)) s = 0.5;
    DPoint x(p0.x + (p1.x - p0.x) * s, p0.y + (p1.y - p0.y) * s);
    x.x = std::clamp(x.x, std::min(p0.x, p1.x), std::max(p0.x, p1.x));
    x.y = std::clamp(x.y, std::min(p0.y, p1.y), std::max(p0.y, p1.y));
    // Rounded to float: every vertex stays in the range where the predicates are exact.
    return DPoint(RoundToFloat(x.x), RoundToFloat(x.y));
}

} // namespace

DuVert* DuPlaneTriang::EndNearCrossing(DuVert* a, DuVert* b, DuVert* u, DuVert* w) const {
    DuVert* best = nullptr;
    double bestDist = std::numeric_limits<double>::max();
    auto consider = [&](DuVert* v, DuVert* s0, DuVert* s1) {
        const DPoint p = Pos(v), p0 = Pos(s0), d = Pos(s1) - p0;
        const double len2 = d * d;
        if (!(len2 > 0.0)) return;
        const double along = ((p - p0) * d) / len2;
        if (!(along > 0.0 && along < 1.0)) return;
        const double dist = std::fabs(Orient2Value(p0, Pos(s1), p)) / std::sqrt(len2);
        if (dist <= SnapDistance(p) && dist < bestDist) {
            best = v;
            bestDist = dist;
        }
    };
    consider(u, a, b);
    consider(w, a, b);
    consider(a, u, w);
    consider(b, u, w);
    return best;
}

bool DuPlaneTriang::SplitAtCrossing(DuFace* cur, int slot, const Task& t, std::vector<Task>& pending) {
    DuVert* u = cur->v[Next3(slot)];
    DuVert* w = cur->v[Prev3(slot)];
    DuVert* xv = EndNearCrossing(t.a, t.b, u, w);
    if (!xv) {
        const DPoint x = CrossingPoint(Pos(t.a), Pos(t.b), Pos(u), Pos(w));
        xv = InsertAt(x, cur, SnapDistance(x));
    }
    if (!xv) return false;
    if (xv != u && xv != w) {
        DuFace* f;
        int k;
        if (FindEdge(u, w, f, k)) {
            // The crossing landed beside u..w (rounding): the side now runs u..x..w.
            const int c = SideCount(f, k);
            DuFace* f1;
            DuFace* f2;
            int k1, k2;
            AddSideCount(f, k, -c);
            if (FindEdge(u, xv, f1, k1) && FindEdge(xv, w, f2, k2)) {
                AddSideCount(f1, k1, c);
                AddSideCount(f2, k2, c);
            } else {
                pending.push_back(Task{u, xv, c});
                pending.push_back(Task{xv, w, c});
            }
        }
        // Else x lies on u..w, and both halves kept its count.
    }
    pending.push_back(Task{xv, t.b, t.count});
    pending.push_back(Task{t.a, xv, t.count});
    return true;
}

void DuPlaneTriang::Reframe(const DPoint& lo, const DPoint& hi) {
    if (!FloatRangeQ(lo) || !FloatRangeQ(hi)) return;
    const DPoint newLo(std::min(dataLo_.x, lo.x), std::min(dataLo_.y, lo.y));
    const DPoint newHi(std::max(dataHi_.x, hi.x), std::max(dataHi_.y, hi.y));
    const std::vector<DPoint> points = std::move(points_);
    const std::vector<Side> sides = std::move(inputSides_);
    ClearMesh();
    pos_.clear();
    vface_.clear();
    sides_.clear();
    points_.clear();
    inputSides_.clear();
    BuildFrame(newLo, newHi);
    for (const DPoint& p : points)
        InsertPoint(p);
    for (const Side& s : sides)
        InsertSide(InsertAt(s.a, nullptr), InsertAt(s.b, nullptr), s.count);
}

std::string DuPlaneTriang::CheckMessage() const {
    auto faceText = [](const DuFace* f) { return "face " + std::to_string(f->id); };
    int faces = 0, frameSides = 0;
    double area = 0.0;
    for (const DuFace* f = GetFaceList(); f; f = f->next) {
        if (++faces > GetNumFaces()) return "the face list is longer than the face count";
        if (f->id < 0 || std::size_t(f->id) >= sides_.size()) return faceText(f) + ": id out of range";
        for (const DuVert* v : f->v)
            if (!v || v->id < 0 || std::size_t(v->id) >= pos_.size()) return faceText(f) + ": bad vertex";
        const DPoint &p0 = Pos(f->v[0]), &p1 = Pos(f->v[1]), &p2 = Pos(f->v[2]);
        if (Orient2Sign(p0, p1, p2) <= 0) return faceText(f) + " is not counter-clockwise";
        area += 0.5 * Orient2Approx(p0, p1, p2);
        for (int k = 0; k < 3; ++k) {
            const DuVert* from = f->v[Next3(k)];
            const DuVert* to = f->v[Prev3(k)];
            const int count = SideCount(f, k);
            if (count < 0) return faceText(f) + ": negative side count";
            const DuEFace* r = f->n[k];
            if (!r) {
                if (!FrameVertQ(from) || !FrameVertQ(to)) return faceText(f) + ": open edge inside the frame";
                if (count != 0) return faceText(f) + ": a side on the frame";
                ++frameSides;
                continue;
            }
            const DuFace* g = FaceOf(r);
            const int gc = CornerOf(r);
            if (gc > 2 || g->n[gc] != MakeEFace(const_cast<DuFace*>(f), k))
                return faceText(f) + ": neighbour link not mutual";
            if (g->v[Next3(gc)] != to || g->v[Prev3(gc)] != from)
                return faceText(f) + ": neighbour does not share the edge";
            if (SideCount(g, gc) != count) return faceText(f) + ": side counts differ across an edge";
        }
    }
    if (faces != GetNumFaces()) return "the face list is shorter than the face count";
    if (frameSides != kFrameVerts) return "the frame does not have four sides";
    if (GetNumFaces() != 2 * GetNumVerts() - 6) return "face and vertex counts break Euler's formula";
    const double frameArea = (frameHi_.x - frameLo_.x) * (frameHi_.y - frameLo_.y);
    if (std::fabs(area - frameArea) > kAreaTolerance * frameArea)
        return "the faces do not cover the frame once";
    for (const DuVert* v = GetVertList(); v; v = v->next) {
        const DuFace* f = vface_[std::size_t(v->id)];
        if (!f || f->CornerOfVert(v) < 0) return "vertex " + std::to_string(v->id) + ": its face misses it";
    }
    return "";
}

} // namespace zel
