/*
 * Gives the faces of an object 32-bit smoothing masks worked out from their corner normals.
 * Generate runs the stages in a fixed order: hard edges per face, a flood over smooth edges into
 * regions, a removal order by degree, then colouring in the reverse of that order. The stages hand
 * over through member arrays indexed by face id or region index. Ordering also trims the adjacency
 * lists, so colouring finds in them just the neighbours that already have their bits. A region
 * touching itself across a hard edge keeps mask 0 and leaves its bits for later neighbours in the
 * boundary table.
 */
#include "meshedit/SmoothGroupIDgenerator.h"

#include "platform/core/RefCounted.h"
#include "platform/core/Timers.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/HistMaxPos.h"
#include "platform/core/mesh/NormStorage.h"
#include "simplify/SpatialInfo.h"

#include <bit>
#include <cassert>
#include <utility>
#include <vector>

namespace zel {

namespace {

uint32_t gFallbackBit = 1; // program-wide, without a lock (see the header)

constexpr uint8_t kAnyHard = 8;        // hard-edge bit 3: the face has a hard edge
constexpr int kBoundaryPoolBlock = 32; // entries per pool block of the boundary table
// Both are negative, so heapPos >= 0 alone means "still in the heap". kColoured doubles as the
// done mark that InColouredOther and stage b test.
constexpr int kOutOfHeap = -1, kColoured = -2;

// The lowest bit of `bits`, or 0.
uint32_t LowestBit(uint32_t bits) {
    // Complement plus one keeps the lowest set bit and flips all above it: 12 (1100) & ...0100
    // gives 4.
    return bits & (~bits + 1u);
}

// A proper neighbour: the reference across edge e of f points back. Null otherwise.
DuFace* ProperNeighbour(DuFace* f, int e, int* edgeOut) {
    DuEFace* r = f->n[e];
    if (!r) return nullptr;
    DuFace* g = FaceOf(r);
    const int ge = CornerOf(r);
    // The test is symmetric: if g is a proper neighbour of f, f is one of g across the returned
    // edge. The flood and the colouring rely on this to see each shared edge from both sides.
    if (g->n[ge] != MakeEFace(f, e)) return nullptr;
    if (edgeOut) *edgeOut = ge;
    return g;
}

class SmoothGroupIDgenerator : public ISmoothGroupIDgenerator {
public:
    bool Generate(DuTrans* obj) override;

private:
    // degree is kept equal to adj.size() by BuildRegions and OrderRegions. mask stays 0 for a
    // self-touching region even after colouring, and ColourRegions uses that to tell the two kinds
    // apart.
    struct Region {
        int degree = 0;
        uint32_t mask = 0;
        std::vector<int> adj;
        int heapPos = kOutOfHeap;
        int firstFace = 0, numFaces = 0; // slice of faces_
        bool selfTouch = false;
    };

    // Stages of Generate.
    void FindHardEdges(DuTrans* obj);
    void BuildRegions(DuTrans* obj);
    void OrderRegions();
    void ColourRegions();
    void ColourSelfTouching(int R, uint32_t used);

    bool Hard(const DuFace* f, int e) const { return (hard_[size_t(f->id)] >> e) & 1u; }
    bool AnyHard(const DuFace* f) const { return hard_[size_t(f->id)] & kAnyHard; }
    // -1 means either a face the flood has not reached yet or one that ended up alone in its
    // region.
    int RegionOf(const DuFace* f) const { return region_[size_t(f->id)]; }
    bool InColouredOther(const DuFace* f, int R) const {
        const int r = RegionOf(f);
        return r >= 0 && r != R && regions_[size_t(r)].heapPos == kColoured;
    }

    // Min-heap of region indices by degree.
    void HeapSwap(int a, int b);
    void SiftUp(int i);
    void SiftDown(int i);

    DuTrans* obj_ = nullptr;
    std::vector<uint8_t> hard_;
    std::vector<int> region_;
    std::vector<Region> regions_;
    std::vector<bool> visited_;
    std::vector<DuFace*> faces_; // faces of each region, one slice per region
    std::vector<int> heap_;
    std::vector<int> order_;
    std::vector<uint32_t> scratch_;
    std::vector<DuFace*> queue_;
    std::vector<uint32_t> out_;
    PoolHash<IVector, uint32_t, FirstIndexHash> boundary_{kBoundaryPoolBlock};
};

bool SmoothGroupIDgenerator::Generate(DuTrans* obj) {
    if (!obj || obj->norms.smoothIds.Count() >= 1) return false;
    HistMaxPos atMax(obj);
    ObjNorms& nm = obj->norms;
    // Has to precede the storage test and FindHardEdges, which read what it computes.
    nm.ComputeNorms(false);
    const int span = obj->GetFIndSpan();
    if (GetNormStorage(nm) == NormStorage::PerFace) {
        // At the maximum position every face id is in use.
        assert(obj->GetNumFaces() == span);
        // This storage kind skips the edge tests: all ids get the same mask 1.
        nm.smoothIds.Empty();
        nm.smoothIds.SetCount(span);
        for (uint32_t& id : nm.smoothIds)
            id = 1;
        return true;
    }
    RealTimer timer("SmoothGroupIDgenerator::Generate");
    obj_ = obj;
    FindHardEdges(obj);
    BuildRegions(obj);
    OrderRegions();
    ColourRegions();
    // The ids are built aside and swapped in last, so the object's own array stays untouched while
    // the stages run.
    TAry<uint32_t> ids(span);
    for (int i = 0; i < span; i++)
        ids[i] = out_[size_t(i)];
    std::swap(nm.smoothIds, ids);
    obj_ = nullptr;
    return true;
}

void SmoothGroupIDgenerator::FindHardEdges(DuTrans* obj) {
    const ObjNorms& nm = obj->norms;
    const int span = obj->GetFIndSpan();
    hard_.assign(size_t(span), 0);
    auto index = [&](const DuFace* f, int k) {
        // A face without stored indices answers -1 for all its corners. Two such faces then
        // compare equal and count as smooth, while one with and one without give a hard edge.
        return f->id < nm.normIdx.Count() ? nm.normIdx[f->id][k] : -1;
    };
    auto smoothEnd = [&](int a, int b) {
        if (a == b) return true;
        if (nm.normals.EmptyQ() || a < 0 || b < 0 || a >= nm.normals.Count() || b >= nm.normals.Count())
            return false;
        const FVector& na = nm.normals[a];
        const FVector& nb = nm.normals[b];
        // Compares cosines without dividing, so the normals need not have unit length. At 8
        // degrees the cosine is about 0.9903, smooth; at 9 degrees about 0.9877, hard. A zero
        // normal gives 0 > 0 and is hard.
        return double(na * nb) > kSmoothCos * double(na.Length()) * double(nb.Length());
    };
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int e = 0; e < 3; e++) {
            int g = 0;
            DuFace* G = ProperNeighbour(f, e, &g);
            if (!G) continue;
            // Edge e lies opposite corner e, so its ends are the other two corners. The neighbour
            // runs along the edge the other way, hence Next3 on one side pairs with Prev3 on the
            // other.
            const bool smooth = smoothEnd(index(f, Next3(e)), index(G, Prev3(g))) &&
                                smoothEnd(index(f, Prev3(e)), index(G, Next3(g)));
            // A hard edge 1 stores 2 | 8 = 10: its own bit plus the summary bit read by AnyHard.
            if (!smooth) hard_[size_t(f->id)] |= uint8_t((1u << e) | kAnyHard);
        }
}

void SmoothGroupIDgenerator::BuildRegions(DuTrans* obj) {
    const int span = obj->GetFIndSpan();
    boundary_.RemoveAll();
    region_.assign(size_t(span), -1);
    regions_.clear();
    visited_.assign(size_t(span), false);
    faces_.clear();
    std::vector<int> noted;
    for (DuFace* start = obj->GetFaceList(); start; start = start->next) {
        if (visited_[size_t(start->id)]) continue;
        const int k = int(regions_.size());
        Region reg;
        reg.firstFace = int(faces_.size());
        noted.clear();
        visited_[size_t(start->id)] = true;
        region_[size_t(start->id)] = k;
        faces_.push_back(start);
        // The region's slice of faces_ is also the queue of the flood: faces appended here are
        // visited by the same loop, so the slice is complete when it ends.
        for (size_t q = size_t(reg.firstFace); q < faces_.size(); q++) {
            DuFace* f = faces_[q];
            for (int e = 0; e < 3; e++) {
                DuFace* g = ProperNeighbour(f, e, nullptr);
                if (!g) continue;
                if (!Hard(f, e)) {
                    if (!visited_[size_t(g->id)]) {
                        visited_[size_t(g->id)] = true;
                        region_[size_t(g->id)] = k;
                        faces_.push_back(g);
                    }
                    continue;
                }
                // A neighbour not reached yet gives -1 and is skipped without loss: when its own
                // turn comes, it sees this face's region and records the contact from its side.
                const int r = RegionOf(g);
                if (r == k) {
                    reg.selfTouch = true;
                } else if (r >= 0) {
                    bool seen = false;
                    for (int x : noted)
                        seen = seen || x == r;
                    if (!seen) noted.push_back(r);
                }
            }
        }
        reg.numFaces = int(faces_.size()) - reg.firstFace;
        // A lone face has nobody to share a bit with. It gives up its number k, which the next
        // region reuses, and its mask stays 0.
        if (reg.numFaces == 1) {
            region_[size_t(start->id)] = -1;
            faces_.pop_back();
            continue;
        }
        // Links are made only after the lone-face check, so no region ever lists a dropped one.
        // noted holds earlier regions without repeats, which makes each link appear once on both
        // sides.
        for (int r : noted) {
            reg.adj.push_back(r);
            reg.degree++;
            regions_[size_t(r)].adj.push_back(k);
            regions_[size_t(r)].degree++;
        }
        regions_.push_back(std::move(reg));
    }
    out_.assign(size_t(span), 0);
}

void SmoothGroupIDgenerator::HeapSwap(int a, int b) {
    std::swap(heap_[size_t(a)], heap_[size_t(b)]);
    // heapPos must follow each move, because OrderRegions finds a neighbour's place in the heap
    // through it.
    regions_[size_t(heap_[size_t(a)])].heapPos = a;
    regions_[size_t(heap_[size_t(b)])].heapPos = b;
}

void SmoothGroupIDgenerator::SiftUp(int i) {
    while (i > 0) {
        const int p = (i - 1) / 2;
        if (regions_[size_t(heap_[size_t(p)])].degree <= regions_[size_t(heap_[size_t(i)])].degree) return;
        HeapSwap(i, p);
        i = p;
    }
}

void SmoothGroupIDgenerator::SiftDown(int i) {
    const int n = int(heap_.size());
    for (;;) {
        int m = i;
        for (int c = 2 * i + 1; c <= 2 * i + 2 && c < n; c++)
            if (regions_[size_t(heap_[size_t(c)])].degree < regions_[size_t(heap_[size_t(m)])].degree) m = c;
        if (m == i) return;
        HeapSwap(i, m);
        i = m;
    }
}

// Repeatedly takes out the region with the fewest remaining neighbours. Its own adj is left as it
// is at that moment, listing just the regions taken out later, which are the ones coloured before
// it.
void SmoothGroupIDgenerator::OrderRegions() {
    heap_.clear();
    order_.clear();
    for (int r = 0; r < int(regions_.size()); r++) {
        heap_.push_back(r);
        regions_[size_t(r)].heapPos = r;
        SiftUp(r);
    }
    while (!heap_.empty()) {
        const int R = heap_[0];
        HeapSwap(0, int(heap_.size()) - 1);
        heap_.pop_back();
        // Comes after HeapSwap, which has just written the last heap slot into this field.
        regions_[size_t(R)].heapPos = kOutOfHeap;
        if (!heap_.empty()) SiftDown(0);
        order_.push_back(R);
        for (int N : regions_[size_t(R)].adj) {
            Region& n = regions_[size_t(N)];
            for (size_t i = 0; i < n.adj.size(); i++)
                if (n.adj[i] == R) {
                    n.adj.erase(n.adj.begin() + std::ptrdiff_t(i));
                    break;
                }
            n.degree--;
            if (n.heapPos >= 0) {
                // A degree only falls here, so the region can move towards the root. The second
                // call reads heapPos again because the first may have changed it.
                SiftUp(n.heapPos);
                SiftDown(n.heapPos);
            }
        }
    }
}

void SmoothGroupIDgenerator::ColourRegions() {
    for (size_t i = order_.size(); i-- > 0;) {
        const int R = order_[i];
        Region& reg = regions_[size_t(R)];
        uint32_t used = 0;
        for (int N : reg.adj) {
            const Region& n = regions_[size_t(N)];
            // A self-touching neighbour has no single mask, so the bits it recorded along its
            // border with R stand in for it. No entry means no bits to avoid.
            if (n.mask) {
                used |= n.mask;
            } else if (auto* e = boundary_.Find(IVector(N, R, 0))) {
                used |= e->payload;
            }
        }
        if (!reg.selfTouch) {
            // With used = 11 (1011) the lowest free bit is 4. With all 32 bits used the result is
            // 0, and the fallback may repeat a neighbour's bit.
            uint32_t m = LowestBit(~used);
            if (!m) m = NextSmoothGroupFallbackBit();
            reg.mask = m;
            for (int j = 0; j < reg.numFaces; j++)
                out_[size_t(faces_[size_t(reg.firstFace + j)]->id)] = m;
        } else {
            ColourSelfTouching(R, used);
        }
        reg.heapPos = kColoured;
    }
}

// Works in three stages: bits for pairs at the hard edges, a record of them for regions coloured
// later, then a spread into the faces without hard edges. Masks are written straight to out_,
// where neighbouring faces read them back.
void SmoothGroupIDgenerator::ColourSelfTouching(int R, uint32_t used) {
    Region& reg = regions_[size_t(R)];
    auto mask = [&](const DuFace* f) -> uint32_t& { return out_[size_t(f->id)]; };
    // Stage a: the faces along hard edges, paired with their smooth neighbours.
    for (int j = 0; j < reg.numFaces; j++) {
        DuFace* F = faces_[size_t(reg.firstFace + j)];
        if (!AnyHard(F)) continue;
        uint32_t acc = 0;
        bool fRule = false;
        for (int e = 0; e < 3; e++) {
            DuFace* g = Hard(F, e) ? ProperNeighbour(F, e, nullptr) : nullptr;
            if (!g) continue;
            acc |= mask(g);
            fRule = fRule || InColouredOther(g, R);
        }
        // Next to an already coloured region, the face avoids all bits gathered from R's coloured
        // neighbours, not just those of the face it touches.
        if (fRule) acc |= used;
        for (int e = 0; e < 3; e++) {
            if (Hard(F, e)) continue;
            int c = 0;
            DuFace* X = ProperNeighbour(F, e, &c);
            if (!X) continue;
            uint32_t acc2 = 0;
            bool xRule = fRule;
            // The two edges of X other than the shared one: a bit given to X must also be absent
            // across its own hard edges.
            for (int xe : {Next3(c), Prev3(c)}) {
                int ye = 0;
                DuFace* Y = ProperNeighbour(X, xe, &ye);
                if (!Y || !Hard(Y, ye)) continue;
                acc2 |= mask(Y);
                xRule = xRule || InColouredOther(Y, R);
            }
            if (xRule) acc2 |= used;
            if (mask(F) & mask(X)) continue;
            const uint32_t free = ~(acc | acc2);
            // Reuse comes before a new bit to save bits. With acc = 1, acc2 = 2, mask(X) = 2 and
            // mask(F) = 0, neither mask holds a free bit, so both faces get 4.
            uint32_t bit = LowestBit(mask(X) & free);
            if (!bit) bit = LowestBit(mask(F) & free);
            if (!bit) bit = LowestBit(free);
            if (!bit) bit = NextSmoothGroupFallbackBit();
            mask(F) |= bit;
            mask(X) |= bit;
        }
    }
    // Stage b: the bits this region uses along each uncoloured neighbour; the inner faces queued.
    visited_.assign(visited_.size(), false);
    scratch_.assign(regions_.size(), 0);
    queue_.clear();
    for (int j = 0; j < reg.numFaces; j++) {
        DuFace* F = faces_[size_t(reg.firstFace + j)];
        // Marked before the queue is seeded, so stage c never overwrites the mask of a face with a
        // hard edge.
        if (AnyHard(F)) visited_[size_t(F->id)] = true;
    }
    for (int j = 0; j < reg.numFaces; j++) {
        DuFace* F = faces_[size_t(reg.firstFace + j)];
        if (!AnyHard(F)) continue;
        for (int e = 0; e < 3; e++) {
            DuFace* g = ProperNeighbour(F, e, nullptr);
            if (!g) continue;
            const int r = RegionOf(g);
            if (r == R && !AnyHard(g)) {
                if (!visited_[size_t(g->id)]) {
                    visited_[size_t(g->id)] = true;
                    queue_.push_back(g);
                }
            } else if (r >= 0 && r != R && regions_[size_t(r)].heapPos != kColoured) {
                // Only regions still to be coloured need the record, since they look it up under
                // the key (R, r) when their turn comes.
                scratch_[size_t(r)] |= mask(F);
            }
        }
    }
    for (int r = 0; r < int(scratch_.size()); r++) {
        if (!scratch_[size_t(r)]) continue;
        bool added = false;
        boundary_.FindOrAdd(IVector(R, r, 0), added)->payload = scratch_[size_t(r)];
    }
    // Stage c: the inner faces take the bits of their neighbours, breadth first.
    for (size_t q = 0; q < queue_.size(); q++) {
        DuFace* f = queue_[q];
        uint32_t m = 0;
        for (int e = 0; e < 3; e++) {
            DuFace* g = ProperNeighbour(f, e, nullptr);
            if (!g) continue;
            m |= mask(g);
            if (!visited_[size_t(g->id)]) {
                visited_[size_t(g->id)] = true;
                queue_.push_back(g);
            }
        }
        // Assigning instead of adding loses nothing: a bit this face got in stage a was also given
        // to the neighbour it was paired with, and that mask is in m. Neighbours still waiting in
        // the queue may add 0 and pick up this mask later.
        mask(f) = m;
    }
}

} // namespace

uint32_t NextSmoothGroupFallbackBit() {
    // The bit moves before it is returned, so the first call after a reset answers 0x80000000, not
    // 1.
    gFallbackBit = gFallbackBit == 1u ? 0x80000000u : gFallbackBit >> 1;
    return gFallbackBit;
}

void ResetSmoothGroupFallbackBit() {
    gFallbackBit = 1;
}

refptr<ISmoothGroupIDgenerator> CreateSmoothGroupIDgenerator() {
    return refptr<ISmoothGroupIDgenerator>(new RefCounted<SmoothGroupIDgenerator>());
}

} // namespace zel
