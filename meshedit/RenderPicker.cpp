#include "meshedit/RenderPicker.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"

#include <cmath>

namespace zel {

namespace {

constexpr float kThird = 0.33333334f;
// Raw pick weights summing to less than this are degenerate (FLT_MIN as a double).
constexpr double kDegenerateWeightSum = 1.1754943508222875e-38;
// Normalised weights whose sum is further than this from 1 are normalised once more (FLT_EPSILON).
constexpr double kWeightSumTolerance = 1.1920928955078125e-7;

// A corner in image pixel coordinates with its depth.
struct ImgPt {
    float x, y, z;
};

// The state of one object's drawing: the image, the counters and the owner being drawn.
struct RasterTarget {
    RenderPicker::Pixel* image;
    int width, height;
    int* counts; // pixel counts, the dummy included
};

// x of the edge a -> b (a.y < b.y) on row y.
inline float EdgeX(const ImgPt& a, const ImgPt& b, float y) {
    return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}
inline float EdgeZ(const ImgPt& a, const ImgPt& b, float y) {
    return a.z + (y - a.y) * (b.z - a.z) / (b.y - a.y);
}

// Column range [first, end) of a span from xl to xr: ceil of both ends, the first at least 0, the
// end at most width - 1 (the last column is never drawn).
inline void SpanColumns(float xl, float xr, int width, int& first, int& end) {
    float l = std::ceil(xl), r = std::ceil(xr);
    first = l > 0.0f ? (l < float(width) ? int(l) : width) : 0; // NaN gives 0
    float lastEnd = float(width - 1);
    end = r < lastEnd ? (r > 0.0f ? int(r) : 0) : width - 1; // NaN gives width - 1
}

// Row range [first, end): ceil of both ends clamped into [0, height - 1].
inline int ClampRow(float y, int height) {
    float c = std::ceil(y);
    float last = float(height - 1);
    if (!(c > 0.0f)) return 0;
    return c < last ? int(c) : height - 1;
}

// Offers the columns [first, end) of row y, depth z at the first column and slope dzdx, to
// `owner` under the depth rule; the gains are added once at the end.
void DrawSpan(const RasterTarget& t, int y, int first, int end, float z, float dzdx, int owner) {
    if (first >= end) return;
    RenderPicker::Pixel* row = t.image + size_t(y) * size_t(t.width);
    int gain = 0;
    for (int x = first; x < end; ++x, z += dzdx) {
        RenderPicker::Pixel& px = row[x];
        if (z < px.depth) {
            --t.counts[px.owner];
            px.owner = owner;
            px.depth = z;
            ++gain;
        }
    }
    t.counts[owner] += gain;
}

// Scan-converts a triangle whose corners turn counter-clockwise (cross product >= 0).
void ScanTriangle(const RasterTarget& t, ImgPt a, ImgPt b, ImgPt c, int owner) {
    // Rotate so that the corner with the smallest y comes first (cyclic order kept).
    if (!(a.y <= b.y && a.y <= c.y)) {
        if (b.y <= c.y) {
            ImgPt s = a;
            a = b;
            b = c;
            c = s;
        } else {
            ImgPt s = c;
            c = b;
            b = a;
            a = s;
        }
    }
    const ImgPt& p0 = a;
    const ImgPt& p1 = b; // the right chain runs p0 -> p1 (-> p2)
    const ImgPt& p2 = c; // the left chain runs p0 -> p2 (-> p1)

    float cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    float dzdx = 0.0f;
    if (cross != 0.0f) dzdx = ((p1.z - p0.z) * (p2.y - p0.y) - (p2.z - p0.z) * (p1.y - p0.y)) / cross;

    float bottom = p1.y > p2.y ? p1.y : p2.y;
    int yFirst = ClampRow(p0.y, t.height), yEnd = ClampRow(bottom, t.height);
    for (int y = yFirst; y < yEnd; ++y) {
        float fy = float(y);
        float xl, zl, xr;
        if (fy < p2.y) {
            xl = EdgeX(p0, p2, fy);
            zl = EdgeZ(p0, p2, fy);
        } else {
            xl = EdgeX(p2, p1, fy);
            zl = EdgeZ(p2, p1, fy);
        }
        xr = fy < p1.y ? EdgeX(p0, p1, fy) : EdgeX(p1, p2, fy);
        int first, end;
        SpanColumns(xl, xr, t.width, first, end);
        DrawSpan(t, y, first, end, zl + (float(first) - xl) * dzdx, dzdx, owner);
    }

    // The centroid once more, so that a triangle smaller than a pixel still owns one.
    float cx = (p0.x + p1.x + p2.x) * kThird;
    float cyc = std::ceil((p0.y + p1.y + p2.y) * kThird);
    if (cyc >= 0.0f && cyc < float(t.height - 1)) {
        int first, end;
        SpanColumns(cx, cx + 1.0f, t.width, first, end);
        DrawSpan(t, int(cyc), first, end, (p0.z + p1.z + p2.z) * kThird, 0.0f, owner);
    }
}

int FaceCountOf(const GenProjCache& c) {
    return c.object ? c.object->GetNumFaces() : 0;
}

} // namespace

RenderPicker::~RenderPicker() = default;

void RenderPicker::DropCaches(bool keepBuffer) {
    if (keepBuffer)
        caches.Empty();
    else
        caches.Free();
}

void RenderPicker::Init(GenCamera* camera, const TRect<int>* clip) {
    camera_ = camera;
    viewport_ = camera ? camera->GetViewport() : TRect<int>();
    if (clip && clip->right > clip->left && clip->bottom > clip->top) {
        auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
        viewport_.left = clamp(viewport_.left, clip->left, clip->right);
        viewport_.right = clamp(viewport_.right, clip->left, clip->right);
        viewport_.top = clamp(viewport_.top, clip->top, clip->bottom);
        viewport_.bottom = clamp(viewport_.bottom, clip->top, clip->bottom);
    }
    if (viewport_.EmptyQ()) return;
    int w = viewport_.Width(), h = viewport_.Height();
    if (Width() != w || Height() != h || BytesPerPixel() != int(sizeof(Pixel)))
        Resize(w, h, int(sizeof(Pixel)));
    for (int y = 0; y < h; ++y) {
        Pixel* row = PixelRow(y);
        for (int x = 0; x < w; ++x)
            row[x].depth = 0.0f;
    }
    DropCaches(true);
    pixelCounts.Empty();
    objectEnds.Empty();
    faces.Empty();
}

bool RenderPicker::Render(aryptr<GenProjCache> given, const RVFlags& flags, int faceMask) {
    if (!ReadyQ()) return false;
    DropCaches(false);
    caches.Borrow(given.Items(), given.Count());
    if (flags.AnyQ(RV_VALIDATE))
        for (GenProjCache& c : caches) {
            DuTrans* obj = c.object;
            c.Validate(camera_, obj);
        }
    return Rasterise(flags, faceMask) < given.Count();
}

bool RenderPicker::Render(aryptr<DuTrans*> objects, const RVFlags& flags, int faceMask) {
    if (!ReadyQ()) return false;
    DropCaches(true);
    GenProjCache scratch;
    for (DuTrans* obj : objects) {
        scratch.Validate(camera_, obj);
        if (flags.AnyQ(RV_SKIP_INVALID) && !scratch.depthsQ()) continue;
        caches.Add(std::move(scratch));
    }
    return Rasterise(flags, faceMask) < objects.Count();
}

int RenderPicker::Rasterise(const RVFlags& flags, int faceMask) {
    // 1. The faces table and the object ends, for every cached object.
    faces.Empty();
    objectEnds.Empty();
    for (const GenProjCache& c : caches) {
        if (c.object)
            for (DuFace* f = c.object->GetFaceList(); f; f = f->next)
                faces.Add(f);
        objectEnds.Add(faces.Count());
    }
    const int total = faces.Count();
    const int dummy = total;

    // 2. Clear the image: every owner to the dummy; the depths too unless kept.
    const bool keepDepths = flags.AnyQ(RV_KEEP_DEPTHS);
    const int w = Width(), h = Height();
    for (int y = 0; y < h; ++y) {
        Pixel* row = PixelRow(y);
        for (int x = 0; x < w; ++x) {
            row[x].owner = dummy;
            if (!keepDepths) row[x].depth = 0.0f;
        }
    }

    // 3. One zero counter per face, and the dummy just past them.
    pixelCounts.Reserve(total + 1);
    pixelCounts.SetCount(total);
    for (int& n : pixelCounts)
        n = 0;
    pixelCounts.data()[dummy] = 0;

    // 4. Every object in order.
    RasterTarget target{reinterpret_cast<Pixel*>(Pixels()), w, h, pixelCounts.data()};
    const float left = float(viewport_.left), top = float(viewport_.top);
    TAry<ImgPt> img;
    int drawn = 0, index = 0;
    for (const GenProjCache& c : caches) {
        const int faceCount = FaceCountOf(c);
        if (flags.AnyQ(RV_SKIP_INVALID) && !c.depthsQ()) {
            index += faceCount;
            continue;
        }
        ++drawn;
        if (!c.object) continue;

        img.SetCount(c.points.Count());
        for (int i = 0; i < c.points.Count(); ++i) {
            float x, y;
            camera_->PointToWindow(FPoint(c.points[i].x, c.points[i].y), x, y);
            img[i] = {x - left, y - top, c.points[i].z};
        }
        const bool cull =
            flags.AnyQ(RV_CULL) && (c.object->surfFlags & kNeverCullSurfFlag) == 0 && c.depthsQ();

        for (DuFace* f = c.object->GetFaceList(); f; f = f->next, ++index) {
            if (f->flags & uint32_t(faceMask)) continue;
            if (f->id < 0 || f->id >= c.corners.Count()) continue;
            const IVector& k = c.corners[f->id];
            bool inRange = true;
            for (int j = 0; j < 3; ++j)
                inRange = inRange && k[j] >= 0 && k[j] < img.Count();
            if (!inRange) continue;
            const ImgPt &p0 = img[k.x], &p1 = img[k.y], &p2 = img[k.z];
            if (!(p0.z < 0.0f && p1.z < 0.0f && p2.z < 0.0f)) continue;
            float cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
            if (cross >= 0.0f)
                ScanTriangle(target, p0, p1, p2, index);
            else if (!cull)
                ScanTriangle(target, p1, p0, p2, index);
        }
    }
    return drawn;
}

const RenderPicker::Pixel* RenderPicker::PixelUnder(const IPoint& window, FPoint* projected) const {
    if (!ReadyQ()) return nullptr;
    FPoint q = camera_->PixelToPoint(window);
    float fx, fy;
    camera_->PointToWindow(q, fx, fy);
    float xf = std::floor(fx), yf = std::floor(fy);
    if (!(xf >= float(viewport_.left) && xf < float(viewport_.right))) return nullptr;
    if (!(yf >= float(viewport_.top) && yf < float(viewport_.bottom))) return nullptr;
    if (projected) *projected = q;
    return &PixelAt(int(xf) - viewport_.left, int(yf) - viewport_.top);
}

int RenderPicker::OwnerAt(int x, int y) const {
    const Pixel& px = PixelAt(x, y);
    return px.owner >= 0 && px.owner < faces.Count() ? px.owner : -1;
}

bool RenderPicker::Exists(const IPoint& window) const {
    const Pixel* px = PixelUnder(window, nullptr);
    return px && px->owner >= 0 && px->owner < faces.Count();
}

bool RenderPicker::Pick(const IPoint& window, RenderPickInfo& info) const {
    info = RenderPickInfo();
    FPoint q;
    const Pixel* px = PixelUnder(window, &q);
    if (!px || px->owner < 0 || px->owner >= faces.Count()) return false;

    const int i = px->owner;
    int j = 0;
    while (j < objectEnds.Count() && objectEnds[j] <= i)
        ++j;
    if (j == objectEnds.Count()) return false;
    const GenProjCache& cache = caches[j];
    DuFace* face = faces[i];
    info.face = face;
    info.pixelCount = pixelCounts[i];
    info.object = cache.object;

    const IVector& k = cache.corners[face->id];
    const FVector &p0 = cache.points[k.x], &p1 = cache.points[k.y], &p2 = cache.points[k.z];
    const double d0x = double(p0.x) - q.x, d0y = double(p0.y) - q.y;
    const double d1x = double(p1.x) - q.x, d1y = double(p1.y) - q.y;
    const double d2x = double(p2.x) - q.x, d2y = double(p2.y) - q.y;
    double w0 = d1x * d2y - d1y * d2x;
    double w1 = d2x * d0y - d2y * d0x;
    double w2 = d0x * d1y - d0y * d1x;
    double sum = w0 + w1 + w2;
    if (std::fabs(sum) < kDegenerateWeightSum) {
        w0 = w1 = w2 = 1.0 / 3.0;
    } else {
        if (w0 >= 0 && w1 >= 0 && w2 >= 0)
            info.insideFront = true;
        else if (w0 <= 0 && w1 <= 0 && w2 <= 0)
            info.insideBehind = true;
        w0 /= sum;
        w1 /= sum;
        w2 /= sum;
        double again = w0 + w1 + w2;
        if (std::fabs(again - 1.0) > kWeightSumTolerance) {
            w0 /= again;
            w1 /= again;
            w2 /= again;
        }
    }

    const TAry<FVector>& pos = cache.object->verts;
    const FVector& P0 = pos[face->v[0]->id];
    const FVector& P1 = pos[face->v[1]->id];
    const FVector& P2 = pos[face->v[2]->id];
    if (!cache.back) {
        info.weights = FVector(float(w0), float(w1), float(w2));
        info.point = P0 * float(w0) + P1 * float(w1) + P2 * float(w2);
        return true;
    }
    info.backProjected = true;
    FVector p(q.x, q.y, float(w0 * p0.z + w1 * p1.z + w2 * p2.z));
    cache.back->BackProject(p);
    info.point = p;
    info.weights = GetWeights(P0, P1, P2, p);
    return true;
}

bool ComputeVisibility(bool cull, const TRect<int>& clip, GenCamera* camera, aryptr<GenProjCache> caches) {
    RenderPicker picker;
    picker.Init(camera, &clip);
    // Nothing drawn: the flags stay as they are.
    if (!picker.GetCamera() || picker.GetViewport().EmptyQ()) return false;
    bool result = picker.Render(caches, cull ? RVFlags(RV_CULL) : RVFlags(RV_NONE), kPickFaceMask);
    for (int i = 0; i < picker.faces.Count(); ++i) {
        if (picker.pixelCounts[i] != 0)
            picker.faces[i]->flags &= ~uint32_t(FACE_HIDDEN);
        else
            picker.faces[i]->flags |= FACE_HIDDEN;
    }
    return result;
}

} // namespace zel
