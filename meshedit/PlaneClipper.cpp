/*
 * Cuts faces, wire faces and segments at a plane while a renderer draws them, and draws the line
 * where an object crosses that plane. PrepareHook has to run before the drawing calls, which use
 * the renderer, format flags and colour it stores. A face that the mask does not pass through
 * unchanged has its corner distances read and its positive corners counted; mixed signs lead to
 * MakeCut and Lerp, whose two crossing vertices bound the pieces. Mirroring comes last, because it
 * overwrites the corners in place. DrawContour needs no PrepareHook: it works on the renderer
 * passed to it.
 */
#include "meshedit/PlaneClipper.h"

#include "framework/DrawOpts.h"
#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/VirtRenderer.h"

#include <cfloat>
#include <cmath>
#include <utility>

using namespace zel;

namespace {

constexpr double kTinyLength2 = 2.2250738585072014e-308;

enum Mode { kClip = 0, kMirror = 1, kTwoColours = 2, kCornerColours = 3 };

// t of the crossing from U (distance dU) towards V: clamped to [0, 1], NaN as 0.
float CrossT(float dU, float dV) {
    // The tiny term has the sign of diff, so it never cancels the difference, and equal distances
    // do not divide by zero. Distances 1 and -3 give 1 / 4 = 0.25; from the other end, -3 and 1
    // give -3 / -4 = 0.75, the same point.
    const float diff = dU - dV;
    float t = dU / (diff + std::copysign(FLT_MIN, diff));
    if (std::isnan(t)) return 0.0f;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

VRVert Lerp(const VRVert& u, const VRVert& v, float t, int fmt) {
    // Starting from a copy of u leaves every attribute that fmt does not name at u's value, so the
    // order of the ends matters for those.
    VRVert x = u;
    x.position = u.position + (v.position - u.position) * t;
    if (fmt & VRVERT_TCOORDS) x.tcoord = u.tcoord + (v.tcoord - u.tcoord) * t;
    if (fmt & VRVERT_COLOR)
        for (int i = 0; i < 4; i++)
            x.color[i] = u.color[i] + (v.color[i] - u.color[i]) * t;
    if (fmt & VRVERT_NORMAL) {
        // A linear blend of unit normals is shorter than 1 (halfway between perpendicular ones it
        // is about 0.71), so it is scaled back to unit length.
        FVector n = u.normal + (v.normal - u.normal) * t;
        n = n * float(1.0 / std::sqrt(double(n * n) + kTinyLength2));
        x.normal = n;
    }
    return x;
}

bool Positive(float d) {
    return d > 0.0f;
}

// The cut of a face with mixed sides: the first positive corner P, then Q and R in face order, and
// the two crossings X1, X2 as (from, to, t).
struct Cut {
    enum Kind { QPositive, RPositive, OnlyP } kind;
    int P, Q, R;
    int from1, to1, from2, to2;
    float t1, t2;
};

// Needs at least one positive and one non-positive corner, as the callers check; with none
// positive, P would wrongly be taken as corner 2. Distances {-1, 2, 3} give P = 1, Q = 2, R = 0
// and QPositive, with X1 on Q-R at t = 3/4 and X2 on P-R at t = 2/3. Since Q and R follow P in
// face order, pieces built from them keep the turn of the face.
Cut MakeCut(const float d[3]) {
    Cut c{};
    c.P = Positive(d[0]) ? 0 : (Positive(d[1]) ? 1 : 2);
    c.Q = (c.P + 1) % 3;
    c.R = (c.P + 2) % 3;
    if (Positive(d[c.Q])) {
        c.kind = Cut::QPositive;
        c.from1 = c.Q, c.to1 = c.R, c.from2 = c.P, c.to2 = c.R;
    } else if (Positive(d[c.R])) {
        c.kind = Cut::RPositive; // P is corner 0; the crossing on Q-R is taken from Q
        c.from1 = c.P, c.to1 = c.Q, c.from2 = c.Q, c.to2 = c.R;
    } else {
        c.kind = Cut::OnlyP;
        c.from1 = c.P, c.to1 = c.Q, c.from2 = c.P, c.to2 = c.R;
    }
    c.t1 = CrossT(d[c.from1], d[c.to1]);
    c.t2 = CrossT(d[c.from2], d[c.to2]);
    return c;
}

} // namespace

PlaneClipper::PlaneClipper(int mask) : faceMask(mask) {}

void PlaneClipper::PrepareHook(VirtRenderer& r, int formatFlags) {
    renderer = &r;
    flags = formatFlags;
    r.GetColor(savedColor);
}

void PlaneClipper::BeginWireFaces() {
    renderer->SetColor(savedColor);
    renderer->BeginLineList();
}

void PlaneClipper::EndWireFaces() {
    renderer->EndLineList();
}

namespace {

// What DrawFace and DrawWireFace share: distances, mirroring and polygon output.
struct ClipPass {
    PlaneClipper& c;
    VirtRenderer& r;

    float Dist(const DuFace* f, int k) const {
        // A missing corner or an id without a distance yields 0, which counts as non-positive, so
        // such a corner falls on the side that clipping removes.
        const int id = f->v[k] ? f->v[k]->id : -1;
        return c.dists && id >= 0 && id < c.dists->Count() ? (*c.dists)[id] : 0.0f;
    }
    void Mirror(VRVert& v, float d) const {
        if (!c.plane) return;
        const FVector n(c.plane[0], c.plane[1], c.plane[2]);
        // Moving back by twice the signed distance lands on the mirror image only if the plane
        // normal has unit length. With the plane z = 0, a point at z = 3 has d = 3 and ends at 3 -
        // 6 = -3. The vertex normal is reflected the same way, without the offset.
        v.position = v.position - n * (2.0f * d);
        if (c.flags & VRVERT_NORMAL) v.normal = v.normal - n * (2.0f * (v.normal * n));
    }
    void Colour(const float* rgba) const { r.SetColor(rgba); }
    void Tri(VRVert& a, VRVert& b, VRVert& cc) const { r.DrawTriangle(a, b, cc, c.flags); }
    void FaceNormalOf(const VRVert& a, const VRVert& b, const VRVert& cc) const {
        if (c.flags & VRVERT_FACE_NORMAL) r.SetFaceNormal(UnitNormal(a.position, b.position, cc.position));
    }
    void TriLine(VRVert& a, VRVert& b, VRVert& cc) const {
        // A line list takes its entries in pairs, so these six make a-b, b-c and c-a; the start of
        // the second and third side repeats the previous end by position alone.
        r.AddVerts(a, b, c.flags);
        r.AddVertPos(b.position);
        r.AddVert(cc, c.flags);
        r.AddVertPos(cc.position);
        r.AddVert(a, c.flags);
    }
};

float Dist2(const VRVert& a, const VRVert& b) {
    const FVector d = a.position - b.position;
    return d * d;
}

} // namespace

void PlaneClipper::SpecFace(VRVert& a, VRVert& b, VRVert& c, VRVert& d) {
    // Squared lengths order the diagonals just as lengths would. Both splits keep the turn a, b,
    // c, d, so the order chosen by the caller decides which way the quadrilateral faces.
    if (Dist2(a, c) <= Dist2(b, d)) {
        renderer->DrawTriangle(a, b, c, flags);
        renderer->DrawTriangle(a, c, d, flags);
    } else {
        renderer->DrawTriangle(a, b, d, flags);
        renderer->DrawTriangle(b, c, d, flags);
    }
}

void PlaneClipper::SpecLine(VRVert& a, VRVert& b, VRVert& c, VRVert& d) {
    renderer->AddVerts(a, b, flags);
    renderer->AddVertPos(b.position);
    renderer->AddVert(c, flags);
    renderer->AddVertPos(c.position);
    renderer->AddVert(d, flags);
    renderer->AddVertPos(d.position);
    renderer->AddVert(a, flags);
    // Compares the diagonals as SpecFace does, so the wire shows a split along the shorter one.
    if (Dist2(a, c) <= Dist2(b, d))
        renderer->AddVerts(a, c, flags);
    else
        renderer->AddVerts(b, d, flags);
}

void PlaneClipper::DrawFace(DuFace* face, VRVert* const v) {
    ClipPass p{*this, *renderer};
    if (flags & VRVERT_FACE_NORMAL) p.FaceNormalOf(v[0], v[1], v[2]);
    // Faces outside the mask leave before any distance is read, and without touching the colour.
    if (maskedOnly && !(face->flags & uint32_t(faceMask))) {
        p.Tri(v[0], v[1], v[2]);
        return;
    }
    const float d[3] = {p.Dist(face, 0), p.Dist(face, 1), p.Dist(face, 2)};
    // The colour is set before each vertex is added, so one triangle can carry both colours. This
    // branch returns without restoring savedColor.
    if (mode == kCornerColours) {
        for (int k = 0; k < 3; k++) {
            p.Colour(Positive(d[k]) ? posColor : savedColor);
            renderer->AddVert(v[k], flags);
        }
        return;
    }
    const int npos = int(Positive(d[0])) + int(Positive(d[1])) + int(Positive(d[2]));
    if (npos == 3) {
        if (mode == kTwoColours) p.Colour(posColor);
        p.Tri(v[0], v[1], v[2]);
        if (mode == kMirror) {
            // The distances in d were taken before the corners move, so they stay right for this
            // step. A reflection reverses the turn of a triangle, hence corners 1 and 0 change
            // places in the face normal and in the draw.
            for (int k = 0; k < 3; k++)
                p.Mirror(v[k], d[k]);
            p.FaceNormalOf(v[1], v[0], v[2]);
            p.Tri(v[1], v[0], v[2]);
        }
    } else if (npos == 0) {
        if (mode == kTwoColours) {
            p.Colour(savedColor);
            p.Tri(v[0], v[1], v[2]);
        }
    } else {
        const Cut c = MakeCut(d);
        // Both crossings are computed from the unmirrored corners and kept as separate vertices.
        // They lie on the plane, where a reflection does not move a point, so the piece and its
        // mirror image meet along them.
        VRVert X1 = Lerp(v[c.from1], v[c.to1], c.t1, flags);
        VRVert X2 = Lerp(v[c.from2], v[c.to2], c.t2, flags);
        // These are references into v, so once the corners are mirrored below, the same names give
        // the mirrored positions.
        VRVert &P = v[c.P], &Q = v[c.Q], &R = v[c.R];
        // Draws the piece on the positive side: a quadrilateral when two corners are positive, a
        // triangle when only P is. The mirrored variant lists the vertices in the opposite turn
        // and sets the face normal anew from that order.
        auto positivePart = [&](bool mirrored) {
            if (c.kind == Cut::QPositive) {
                if (!mirrored) return SpecFace(P, Q, X1, X2);
                p.FaceNormalOf(Q, P, X2);
                return SpecFace(Q, P, X2, X1);
            }
            if (c.kind == Cut::RPositive) {
                if (!mirrored) return SpecFace(P, X1, X2, R);
                p.FaceNormalOf(X1, P, R);
                return SpecFace(X1, P, R, X2);
            }
            if (!mirrored) return p.Tri(P, X1, X2);
            p.FaceNormalOf(X1, P, X2);
            p.Tri(X1, P, X2);
        };
        if (mode == kTwoColours) {
            p.Colour(posColor);
            positivePart(false);
            p.Colour(savedColor);
            // The rest of the face is a triangle if two corners were positive, otherwise a
            // quadrilateral. X2 before X1 continues the turn of the original face, so both pieces
            // face the same way.
            if (c.kind == Cut::QPositive)
                p.Tri(X2, X1, R);
            else if (c.kind == Cut::RPositive)
                p.Tri(X2, X1, Q);
            else
                SpecFace(X2, X1, Q, R);
        } else {
            positivePart(false);
            if (mode == kMirror) {
                // Must come after the unmirrored piece is drawn, as it changes P, Q and R through
                // v. Non-positive corners are left alone because the mirrored piece does not use
                // them.
                for (int k = 0; k < 3; k++)
                    if (Positive(d[k])) p.Mirror(v[k], d[k]);
                positivePart(true);
            }
        }
    }
    p.Colour(savedColor);
}

void PlaneClipper::DrawWireFace(DuFace* face, VRVert* const v, int edgeFlags) {
    ClipPass p{*this, *renderer};
    if (maskedOnly && !(face->flags & uint32_t(faceMask))) {
        // The qualified name picks the free function; unqualified, it would find this member
        // instead.
        zel::DrawWireFace(*renderer, face, v, flags, edgeFlags);
        return;
    }
    const float d[3] = {p.Dist(face, 0), p.Dist(face, 1), p.Dist(face, 2)};
    if (mode == kCornerColours) {
        // Corners 0, 1, 2, 0 added 1, 2, 2 and 1 times give the entries 0 1 1 2 2 0, which are the
        // three sides as pairs.
        const int order[4] = {0, 1, 2, 0}, copies[4] = {1, 2, 2, 1};
        for (int i = 0; i < 4; i++) {
            p.Colour(Positive(d[order[i]]) ? posColor : savedColor);
            for (int j = 0; j < copies[i]; j++)
                renderer->AddVert(v[order[i]], flags);
        }
        return;
    }
    const int npos = int(Positive(d[0])) + int(Positive(d[1])) + int(Positive(d[2]));
    if (npos == 3) {
        if (mode == kTwoColours) p.Colour(posColor);
        zel::DrawWireFace(*renderer, face, v, flags, edgeFlags);
        if (mode == kMirror) {
            for (int k = 0; k < 3; k++)
                p.Mirror(v[k], d[k]);
            // Swapping has to follow the mirroring, because d is indexed by the old corner order.
            // Bits 0 and 1 of edgeFlags change places with the corners and the other bits stay:
            // binary 101 becomes 110.
            std::swap(v[0], v[1]);
            const int swapped = (edgeFlags & ~3) | ((edgeFlags & 1) << 1) | ((edgeFlags >> 1) & 1);
            zel::DrawWireFace(*renderer, face, v, flags, swapped);
        }
    } else if (npos == 0) {
        if (mode == kTwoColours) {
            p.Colour(savedColor);
            zel::DrawWireFace(*renderer, face, v, flags, edgeFlags);
        }
    } else {
        const Cut c = MakeCut(d);
        VRVert X1 = Lerp(v[c.from1], v[c.to1], c.t1, flags);
        VRVert X2 = Lerp(v[c.from2], v[c.to2], c.t2, flags);
        VRVert &P = v[c.P], &Q = v[c.Q], &R = v[c.R];
        // A cut piece gets its full outline, including the side along the plane, whatever
        // edgeFlags holds. The mirrored order matches the reversed turn used for filled faces.
        auto positiveOutline = [&](bool mirrored) {
            if (c.kind == Cut::QPositive) return mirrored ? SpecLine(Q, P, X2, X1) : SpecLine(P, Q, X1, X2);
            if (c.kind == Cut::RPositive) return mirrored ? SpecLine(X1, P, R, X2) : SpecLine(R, P, X1, X2);
            return mirrored ? p.TriLine(X1, P, X2) : p.TriLine(P, X1, X2);
        };
        if (mode == kTwoColours) {
            p.Colour(posColor);
            positiveOutline(false);
            p.Colour(savedColor);
            if (c.kind == Cut::QPositive)
                p.TriLine(X2, X1, R);
            else if (c.kind == Cut::RPositive)
                p.TriLine(X2, X1, Q);
            else
                SpecLine(X2, X1, Q, R);
        } else {
            positiveOutline(false);
            if (mode == kMirror) {
                // As with filled faces, the first outline must already be drawn, since P, Q and R
                // change here through v.
                for (int k = 0; k < 3; k++)
                    if (Positive(d[k])) p.Mirror(v[k], d[k]);
                positiveOutline(true);
            }
        }
    }
    p.Colour(savedColor);
}

void PlaneClipper::DrawSeg(VRVert& a, VRVert& b) {
    if (!plane) {
        renderer->DrawSegment(a, b, flags);
        return;
    }
    const FVector n(plane[0], plane[1], plane[2]);
    // A segment brings no vertex ids, so its distances come from the plane equation instead of
    // dists.
    const float da = n * a.position + plane[3], db = n * b.position + plane[3];
    ClipPass p{*this, *renderer};
    // Works on a copy, so unlike the face calls this leaves the ends handed in unchanged.
    auto mirrored = [&](const VRVert& x, float dx) {
        VRVert m = x;
        p.Mirror(m, dx);
        return m;
    };
    if (Positive(da) && Positive(db)) {
        renderer->DrawSegment(a, b, flags);
        if (mode == kMirror) renderer->DrawSegment(mirrored(a, da), mirrored(b, db), flags);
    } else if (Positive(da) || Positive(db)) {
        // The crossing is always measured from a to b, and CrossT copes with either sign: da = -1
        // and db = 3 give -1 / -4 = 0.25. Lying on the plane, c serves as an end of both the kept
        // part and its mirror image.
        const VRVert c = Lerp(a, b, CrossT(da, db), flags);
        const VRVert& kept = Positive(da) ? a : b;
        const float dk = Positive(da) ? da : db;
        renderer->DrawSegment(c, kept, flags);
        if (mode == kMirror) renderer->DrawSegment(c, mirrored(kept, dk), flags);
    }
}

void PlaneClipper::DrawContour(VirtRenderer& r, DrawTransOpts& opts) {
    const bool wasOn = r.DepthTestQ();
    // With the depth test off, the surface itself cannot hide the lines drawn on it.
    if (wasOn) r.DepthTestOff();
    float old[4];
    r.GetColor(old);
    r.SetPackedColor(kContourColor);
    r.BeginLineList();
    const uint32_t bad = opts.GetBadFlags(true);
    if (DuTrans* obj = opts.obj) {
        ClipPass p{*this, r};
        const TAry<FVector>& pos = obj->verts;
        auto at = [&](const DuFace* f, int k) {
            const int id = f->v[k]->id;
            return id >= 0 && id < pos.Count() ? pos[id] : FVector();
        };
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            if (f->flags & bad) continue;
            if (maskedOnly && !(f->flags & uint32_t(faceMask))) continue;
            const float d[3] = {p.Dist(f, 0), p.Dist(f, 1), p.Dist(f, 2)};
            const int npos = int(Positive(d[0])) + int(Positive(d[1])) + int(Positive(d[2]));
            // Only mixed signs give a line. Distances {0, 0, 1} count as mixed, and both crossings
            // land at t = 1 on the zero corners, so the line follows that edge; {0, 0, -1} draws
            // nothing.
            if (npos == 0 || npos == 3) continue;
            const Cut c = MakeCut(d);
            const FVector a1 = at(f, c.from1), b1 = at(f, c.to1), a2 = at(f, c.from2), b2 = at(f, c.to2);
            r.AddVertPos(a1 + (b1 - a1) * c.t1);
            r.AddVertPos(a2 + (b2 - a2) * c.t2);
        }
    }
    r.EndLineList();
    r.SetColor(old);
    if (wasOn) r.DepthTestOn();
}
