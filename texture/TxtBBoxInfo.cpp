/*
 * Finds which part of each texture the faces of a set of meshes use, and crops or shrinks the
 * images to suit. Init comes first: it builds one record per texture, shared by the parts and
 * objects that show it, and an index keyed by the texture the parts held then. To crop, Clip puts
 * cropped clones into the records, AdjTxtCoords moves the coordinates and ApplyMap hands the
 * clones to the parts, in that order. To shrink, UpdateCoverage sums areas from which
 * ScaleCoverage picks the images to reduce, while ClipMaxSize looks at image sizes alone; both
 * resample in place. The free functions at the end run these sequences.
 */
#include "texture/TxtBBoxInfo.h"

#include "platform/core/geom/TriangleArea.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/HistMaxPos.h"
#include "platform/core/mesh/TxtRepeat.h"
#include "simplify/PtrHeap.h"
#include "texture/ImageUtils.h"
#include "texture/MappingGuard.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace zel {

namespace {

constexpr float kCeilSlack = 0.999999f; // rounds a window's end up unless it is (nearly) whole
constexpr double kStepPixels = 10.0;    // pixels taken from a texture per reduction step
constexpr double kMinPixels = 1.0;

// The texture-coordinate indices of a face's corners, or false when the object has none for it.
bool CornerCoords(const DuTrans* obj, const DuFace* f, int idx[3]) {
    for (int k = 0; k < 3; k++) {
        // Two layouts: a table of three indices per face, looked up by face id, or, when that
        // table is empty, one coordinate per vertex under the vertex's id.
        if (!obj->tcIdx.EmptyQ()) {
            if (f->id < 0 || f->id >= obj->tcIdx.Count()) return false;
            idx[k] = obj->tcIdx[f->id][k];
        } else {
            if (!f->v[k]) return false;
            idx[k] = f->v[k]->id;
        }
        if (idx[k] < 0 || idx[k] >= obj->tcoords.Count()) return false;
    }
    return true;
}

// The whole repeats by which a face is moved along one axis: the smallest k of its three values.
int RepeatShift(const float c[3]) {
    int shift = std::numeric_limits<int>::max();
    for (int k = 0; k < 3; k++) {
        // A positive value is cut to its whole part and a negative one goes one lower, so that the
        // remainder is not negative: 2.3 gives 2, and -0.3 gives trunc(-1.3) = -1, which leaves
        // 0.7. Corners at 2.3, 2.7 and 3.1 share the shift 2 and become 0.3, 0.7 and 1.1; one
        // shift for the whole face keeps its shape.
        const double r = c[k] > 0 ? std::trunc(double(c[k])) : std::trunc(double(c[k]) - 1.0);
        // Bounds huge coordinates before the cast, since converting a double outside int's range
        // is undefined.
        const double clamped = std::clamp(r, double(INT32_MIN / 2), double(INT32_MAX / 2));
        shift = std::min(shift, int(clamped));
    }
    return shift;
}

struct FaceCoords {
    int idx[3];
    float u[3], v[3];
    int shiftU = 0, shiftV = 0; // whole repeats subtracted
};

// The face's coordinates, read from `coords` (the object's, or a copy of them as they were).
bool ReadFace(const DuTrans* obj, const DuFace* f, const TxtInfo& txt, const TAry<FPoint>& coords,
              FaceCoords& fc) {
    if (!CornerCoords(obj, f, fc.idx)) return false;
    for (int k = 0; k < 3; k++) {
        // CornerCoords checked the index against the object's own array, which AdjObject lengthens
        // while it reads from the shorter copy.
        if (fc.idx[k] >= coords.Count()) return false;
        fc.u[k] = coords[fc.idx[k]].x;
        fc.v[k] = coords[fc.idx[k]].y;
    }
    // Whole repeats may be taken off only where the texture repeats; on another axis a value
    // outside 0 to 1 lies beyond the edge and must stay there.
    fc.shiftU = RepeatsUQ(txt) ? RepeatShift(fc.u) : 0;
    fc.shiftV = RepeatsVQ(txt) ? RepeatShift(fc.v) : 0;
    return true;
}

int SideOr0(const Snap& s, bool width) {
    return s.EmptyQ() ? 0 : (width ? s.Width() : s.Height());
}

} // namespace

// Looks the record up by the texture the part holds now. Once ApplyMap has given the part a clone,
// the index no longer finds it and the result is null, as it is for textures that Init left out.
TxtBBoxRecord* TxtBBoxInfo::RecordOf(DuTrans* obj, const DuFace* f, int* part) {
    const int p = obj->parts.GetFacePart(f);
    if (p < 0 || p >= obj->parts.Count()) return nullptr;
    TxtInfo* t = obj->parts[p].GetTxt(TXT_TEXTURE);
    if (!t) return nullptr;
    const int* at = index_.Find(t);
    if (part) *part = p;
    return at ? &records_[*at] : nullptr;
}

void TxtBBoxInfo::Init(aryptr<DuTrans*> objects, bool selectedOnly) {
    index_.Flush();
    records_.Free();
    objects_.Free();
    for (DuTrans* o : objects)
        objects_.Add(o);
    for (DuTrans* obj : objects_) {
        if (!obj) continue;
        HistMaxPos full(obj);
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            const int p = obj->parts.GetFacePart(f);
            if (p < 0 || p >= obj->parts.Count()) continue;
            TxtInfo* t = obj->parts[p].GetTxt(TXT_TEXTURE);
            if (!t || (selectedOnly && !t->selected)) continue;
            FaceCoords fc;
            if (!ReadFace(obj, f, *t, obj->tcoords, fc)) continue;
            // The index holds positions, not addresses, because the record array grows during this
            // loop.
            const int* at = index_.Find(t);
            int r;
            if (at) {
                r = *at;
            } else {
                r = records_.Count();
                TxtBBoxRecord& rec = records_.Emplace();
                // An inverted box: the first corner replaces both ends, whatever its value.
                rec.minU = rec.minV = FLT_MAX;
                rec.maxU = rec.maxV = -FLT_MAX;
                rec.txt = t;
                index_.Add(t, r);
            }
            TxtBBoxRecord& rec = records_[r];
            for (int k = 0; k < 3; k++) {
                // On a repeating axis the box may run past 1, as the shift is common to the three
                // corners. On the others an outside value counts as the edge, so the window
                // reaches that border and the value still lies beyond it after cropping.
                const float u = RepeatsUQ(*t) ? fc.u[k] - float(fc.shiftU) : std::clamp(fc.u[k], 0.0f, 1.0f);
                const float v = RepeatsVQ(*t) ? fc.v[k] - float(fc.shiftV) : std::clamp(fc.v[k], 0.0f, 1.0f);
                rec.minU = std::min(rec.minU, u);
                rec.maxU = std::max(rec.maxU, u);
                rec.minV = std::min(rec.minV, v);
                rec.maxV = std::max(rec.maxV, v);
            }
        }
    }
}

// Turns each box into a pixel window, stores the scale and offset that map old coordinates into
// it, and crops a clone. The original image is left alone, so other users of that texture keep it.
void TxtBBoxInfo::Clip(TxtCloneMap& map) {
    for (TxtBBoxRecord& rec : records_) {
        if (!(rec.maxU > rec.minU && rec.maxV > rec.minV)) continue;
        const int w = SideOr0(rec.txt->image, true), h = SideOr0(rec.txt->image, false);
        if (w == 0 || h == 0) continue;
        int64_t x0 = int64_t(double(w) * rec.minU), y0 = int64_t(double(h) * rec.minV);
        // The start is rounded down and the end up, so partly used pixels stay in. With a width of
        // 256, an end of 0.5 gives 128.999999 and so 128, while 0.501 gives 129.256 and so 129.
        int64_t x1 = int64_t(double(w) * rec.maxU + kCeilSlack),
                y1 = int64_t(double(h) * rec.maxV + kCeilSlack);
        x1 = std::max(x1, x0);
        y1 = std::max(y1, y0);
        if (powerOfTwo_ && PowerOf2Q(w) && PowerOf2Q(h)) {
            if (x1 - x0 <= w && y1 - y0 <= h) {
                // Only the end moves when a side is rounded: in an image 256 wide, 100 to 200
                // becomes 100 to 228, a width of 128.
                x1 = x0 + NextPowerOf2(int(x1 - x0));
                y1 = y0 + NextPowerOf2(int(y1 - y0));
            }
            // Rounding can push the end past the image; the window then slides back at its full
            // size. 200 to 250 grows to 200 to 264 and ends up as 192 to 256.
            if (x1 > w) {
                x0 -= x1 - w;
                x1 = w;
            }
            if (y1 > h) {
                y0 -= y1 - h;
                y1 = h;
            }
        }
        // A window that still leaves the image, such as 0.7 to 1.2 without the power-of-two
        // rounding, is not cropped. The test stands before the scale and offset are written, so a
        // skipped record keeps the ones it had.
        if (x0 < 0 || y0 < 0 || x1 > w || y1 > h || x1 == x0 || y1 == y0) continue;
        const double dx = double(x1 - x0), dy = double(y1 - y0);
        // For a width of 256 and the window 64 to 192, the scale is 2 and the offset -0.5: 0.25
        // maps to 0 and 0.75 to 1.
        rec.scaleU = float(w / dx);
        rec.scaleV = float(h / dy);
        rec.offsetU = float(-double(x0) / dx);
        rec.offsetV = float(-double(y0) / dy);
        // The window is the whole image, so no clone is needed; scale 1 and offset 0 are already
        // stored.
        if (x0 == 0 && y0 == 0 && x1 == w && y1 == h) continue;
        refptr<TxtInfo> clone(rec.txt->Clone());
        clone->CropSnap(IPoint(int(x0), int(y0)), IPoint(int(x1), int(y1)));
        // The map's key must be the original texture, so the entry is added before the record
        // switches to the clone. The index keeps the original as its key too.
        map.Add(rec.txt.get(), clone);
        rec.txt = clone;
    }
}

// Moves each used coordinate once per combination of part and repeats. The first face to reach a
// coordinate changes it in place; a face that needs a different move gets a copy, provided the
// object has indices per corner.
void TxtBBoxInfo::AdjObject(DuTrans* obj) {
    HistMaxPos full(obj);
    const bool perCorner = !obj->tcIdx.EmptyQ();
    // Faces share coordinates, so each face reads from this untouched copy; reading the live array
    // would move a shared corner twice.
    const TAry<FPoint> original = obj->tcoords;
    // The owner of a coordinate: the part and the repeats that moved it.
    using Owner = std::tuple<int, int, int>;
    constexpr int kNoOwner = -1;
    TAry<Owner> owner;
    for (int i = 0; i < original.Count(); i++)
        owner.Add(Owner{kNoOwner, 0, 0});
    std::map<std::tuple<int, int, int, int>, int> copies; // (coordinate, owner) -> its copy
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        int part = 0;
        TxtBBoxRecord* rec = RecordOf(obj, f, &part);
        if (!rec || rec->BoxEmptyQ()) continue;
        FaceCoords fc;
        const int p = obj->parts.GetFacePart(f);
        if (!ReadFace(obj, f, *obj->parts[p].GetTxt(TXT_TEXTURE), original, fc)) continue;
        const Owner me{part, fc.shiftU, fc.shiftV};
        for (int k = 0; k < 3; k++) {
            const int i = fc.idx[k];
            auto moved = [&] {
                const FPoint o = original[i];
                return FPoint((o.x - float(fc.shiftU)) * rec->scaleU + rec->offsetU,
                              (o.y - float(fc.shiftV)) * rec->scaleV + rec->offsetV);
            };
            if (std::get<0>(owner[i]) == kNoOwner) {
                obj->tcoords[i] = moved();
                owner[i] = me;
            } else if (owner[i] != me && perCorner) {
                // If coordinate 5 is used with shift 0 and then with shift 1, the second face gets
                // an appended copy, and later faces of the same part and shifts reuse it through
                // the map.
                const auto key = std::make_tuple(i, part, fc.shiftU, fc.shiftV);
                auto it = copies.find(key);
                if (it == copies.end()) {
                    obj->tcoords.Add(moved());
                    it = copies.emplace(key, obj->tcoords.Count() - 1).first;
                }
                // Only this face's own corner is redirected. With one coordinate per vertex there
                // is no such entry to change, and the move made by the first face stands.
                obj->tcIdx[f->id][k] = it->second;
            }
        }
    }
}

void TxtBBoxInfo::AdjTxtCoords() {
    for (DuTrans* obj : objects_)
        if (obj) AdjObject(obj);
}

void TxtBBoxInfo::ApplyMap(aryptr<DuTrans*> objects, TxtCloneMap& map) {
    for (DuTrans* obj : objects) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); p++) {
            TxtInfo* t = obj->parts[p].GetTxt(TXT_TEXTURE);
            if (!t) continue;
            if (refptr<TxtInfo>* to = map.Find(t)) obj->parts[p].SetTexture(to->get());
        }
    }
}

void TxtBBoxInfo::ResetCoverage() {
    for (TxtBBoxRecord& rec : records_) {
        rec.worldArea = rec.txtArea = 0;
        rec.flag = 0;
    }
}

// Adds to the sums already in the records, so a second call without ResetCoverage counts the faces
// twice.
void TxtBBoxInfo::UpdateCoverage() {
    for (TxtBBoxRecord& rec : records_)
        rec.flag = 1;
    for (DuTrans* obj : objects_) {
        if (!obj) continue;
        HistMaxPos full(obj);
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            TxtBBoxRecord* rec = RecordOf(obj, f);
            if (!rec) continue;
            int idx[3];
            if (!CornerCoords(obj, f, idx) || !f->v[0] || !f->v[1] || !f->v[2]) continue;
            const int n = obj->verts.Count();
            if (f->v[0]->id >= n || f->v[1]->id >= n || f->v[2]->id >= n) continue;
            rec->worldArea += Area(obj->verts[f->v[0]->id], obj->verts[f->v[1]->id], obj->verts[f->v[2]->id]);
            const FPoint t0 = obj->tcoords[idx[0]], t1 = obj->tcoords[idx[1]], t2 = obj->tcoords[idx[2]];
            // The cross product is twice the triangle's area in texture space. The factor is the
            // same for each record, so comparisons between textures are not affected.
            rec->txtArea += std::fabs((double(t2.y) - t0.y) * (double(t1.x) - t0.x) -
                                      (double(t1.y) - t0.y) * (double(t2.x) - t0.x));
        }
    }
}

namespace {

// world / (pixels x texture area); 0/0 (no area in either space) counts as infinite.
double DensityKey(const TxtBBoxRecord& rec, double pixels) {
    const double den = pixels * rec.txtArea;
    // 0/0 would give NaN, which the heap could not order.
    if (den == 0) return std::numeric_limits<double>::infinity();
    return rec.worldArea / den;
}

} // namespace

// Shrinks the pixel total towards `factor` times its present value in small steps, each taken from
// the texture at the top of the heap. Only the planned areas change in the loop; the images are
// resampled once, at the end.
void TxtBBoxInfo::ScaleCoverage(float factor) {
    using Heap = PtrHeap<ClipInfo>;
    TAry<ClipInfo> infos;
    for (TxtBBoxRecord& rec : records_) {
        const double pixels = double(SideOr0(rec.txt->image, true)) * SideOr0(rec.txt->image, false);
        infos.Add(ClipInfo{DensityKey(rec, pixels), -1, &rec, pixels});
    }
    TAry<Heap::Slot> heap;
    double total = 0;
    // The heap's slots point into `infos`, so that array is filled completely beforehand and must
    // not grow from here on.
    for (ClipInfo& ci : infos) {
        total += ci.area;
        if (ci.area <= 0) continue; // a texture without image is never resampled
        heap.Add(Heap::Slot{ci.key, &ci});
        Heap::SiftUp(heap.Items(), heap.Count() - 1);
    }
    const double target = double(factor) * total;
    int count = heap.Count();
    while (count > 0) {
        ClipInfo& top = *heap[0].rec;
        const Snap& img = top.rec->txt->image;
        const bool halving = powerOfTwo_ && PowerOf2Q(img.Width()) && PowerOf2Q(img.Height());
        const double step = halving ? top.area / 2 : kStepPixels;
        // Stops before a step would pass below the target. One 256 x 256 image with factor 0.3 has
        // 65536 pixels and a target of about 19661: it is halved to 32768, and the next halving,
        // to 16384, is refused.
        if (!(total - step >= target)) break; // also ends at once for a factor that is NaN
        if (top.area - step < kMinPixels) {
            // A texture that cannot give another step leaves the heap with one pixel planned. From
            // then on `count`, not the array's length, says how many slots are live.
            count = Heap::Take(heap.Items(), count, 0);
            top.area = kMinPixels;
            continue;
        }
        top.area -= step;
        // Fewer pixels raise the key, so the texture is sorted in again and another may take the
        // next step.
        top.key = DensityKey(*top.rec, top.area);
        heap[top.heapPos].key = top.key;
        Heap::Update(heap.Items(), count, top.heapPos);
        total -= step;
    }
    for (ClipInfo& ci : infos)
        SetArea(ci, ci.area);
}

void TxtBBoxInfo::SetArea(ClipInfo& info, double area) {
    TxtInfo& t = *info.rec->txt;
    if (t.image.EmptyQ()) return;
    const int w = t.image.Width(), h = t.image.Height();
    int nw = w, nh = h;
    if (powerOfTwo_ && PowerOf2Q(w) && PowerOf2Q(h)) {
        bool widthTurn = true;
        // Halves while the result would still hold at least `area` pixels. For 256 x 256 and 32768
        // the width drops to 128, and the loop ends because 16384 would be too few. The product is
        // taken in 64 bits so that large sides do not overflow.
        while (!(nw == 1 && nh == 1) && double((int64_t(nw) * nh) / 2) >= area) {
            // The sides take turns, width first; a side already at 1 passes its turn to the other.
            if (widthTurn ? nw > 1 : nh == 1) {
                nw /= 2;
            } else {
                nh /= 2;
            }
            widthTurn = !widthTurn;
        }
    } else {
        // One factor for both sides keeps the proportions: 300 x 200 with 15000 pixels wanted
        // gives 0.5 and so 150 x 100. Fractions are cut off, but a side never falls below 1.
        const double s = std::sqrt(std::max(area, 0.0) / (double(w) * h));
        nw = std::max(1, int(w * s));
        nh = std::max(1, int(h * s));
    }
    if (nw != w || nh != h) t.ResampleSnap(IPoint(nw, nh));
}

// Fits oversized images into `maximum` with their proportions kept. A limit below 1 on either axis
// makes the call do nothing.
void TxtBBoxInfo::ClipMaxSize(const IPoint& maximum) {
    if (maximum.x < 1 || maximum.y < 1) return;
    for (TxtBBoxRecord& rec : records_) {
        const Snap& img = rec.txt->image;
        if (img.EmptyQ() || (img.Width() <= maximum.x && img.Height() <= maximum.y)) continue;
        const double w = img.Width(), h = img.Height();
        IPoint size;
        // The side that exceeds its limit by the larger ratio is set to the limit and the other
        // follows: 400 x 100 with a limit of 200 x 200 has ratios 2 and 0.5 and becomes 200 x 50.
        if (h / maximum.y >= w / maximum.x)
            size = IPoint(std::min(maximum.x, int(maximum.y * w / h)), maximum.y);
        else
            size = IPoint(maximum.x, std::min(maximum.y, int(h * maximum.x / w)));
        // A very narrow image can round to 0: 1000 x 1 limited to 100 x 100 gives a height of
        // int(0.1).
        size.x = std::max(size.x, 1);
        size.y = std::max(size.y, 1);
        rec.txt->ResampleSnap(size);
    }
}

// Takes the texture as it was at Init, even after Clip has put a clone into the record. An unknown
// texture gives a box as its constructor leaves it.
TPBBox<float> TxtBBoxInfo::GetBBox(TxtInfo* t) const {
    TPBBox<float> box;
    if (const int* at = index_.Find(t)) {
        const TxtBBoxRecord& r = records_[*at];
        box.minx = r.minU;
        box.miny = r.minV;
        box.maxx = r.maxU;
        box.maxy = r.maxV;
    }
    return box;
}

// Counts the images the records hold now, so after Clip or a reduction it gives the new total. A
// texture without image adds 0.
double TxtBBoxInfo::GetTotalArea() const {
    double total = 0;
    for (const TxtBBoxRecord& r : records_)
        total += double(SideOr0(r.txt->image, true)) * SideOr0(r.txt->image, false);
    return total;
}

double TxtBBoxInfo::GetUnusedPercentage() const {
    double unused = 0;
    for (const TxtBBoxRecord& r : records_) {
        const double w = SideOr0(r.txt->image, true), h = SideOr0(r.txt->image, false);
        if (r.minU > 0) unused += h * r.minU;
        if (r.minV > 0) unused += w * r.minV;
        if (r.maxU < 1) unused += (1 - r.maxU) * h;
        if (r.maxV < 1) unused += (1 - r.maxV) * w;
    }
    const double total = GetTotalArea();
    return total > 0 ? (total - unused) / total : 0.0;
}

// ---- The operations ----

void RemoveUnusedPixels(aryptr<DuTrans*> objects, bool selectedOnly, bool powerOfTwo) {
    MappingGuard guard;
    guard.StartWatchTxts(objects);
    TxtBBoxInfo info;
    info.Init(objects, selectedOnly);
    info.SetPowerOfTwo(powerOfTwo);
    TxtCloneMap map;
    info.Clip(map);
    // Must come before ApplyMap: AdjTxtCoords finds a face's record through the original texture,
    // and with the clones already in the parts those faces would be passed over.
    info.AdjTxtCoords();
    TxtBBoxInfo::ApplyMap(objects, map);
    guard.StopWatchTxts();
}

void ReduceTextures(aryptr<DuTrans*> objects, float factor, bool selectedOnly, bool powerOfTwo) {
    MappingGuard guard;
    guard.StartWatchTxts(objects);
    TxtBBoxInfo info;
    info.Init(objects, selectedOnly);
    info.SetPowerOfTwo(powerOfTwo);
    // The records are new, so their sums need no reset; ScaleCoverage ranks the textures by what
    // is gathered here.
    info.UpdateCoverage();
    info.ScaleCoverage(factor);
    guard.StopWatchTxts();
}

void ClipMaxTextureSize(aryptr<DuTrans*> objects, const IPoint& maximum, bool selectedOnly) {
    MappingGuard guard;
    guard.StartWatchTxts(objects);
    TxtBBoxInfo info;
    info.Init(objects, selectedOnly);
    info.SetPowerOfTwo(false);
    info.ClipMaxSize(maximum);
    // Clip has not run, so the records still have the scale and offset they were created with; the
    // pass also takes each face's whole repeats off its coordinates.
    info.AdjTxtCoords();
    guard.StopWatchTxts();
}

} // namespace zel
