/*
 * Scales positions into the unit cube and pairs border vertices that lie in the same or
 * neighbouring cells of a grid laid over it. SetObject must run first, since it fetches the
 * coordinates and corner table the pairing reads; RecomputeVertices then resets the grid and
 * passes in the live vertices one by one, and RecomputeVertex can later refresh a single vertex.
 * The cells sit in a chained hash table: a cell's payload is the head of a vertex list that
 * continues through an array of links by vertex id.
 */
#include "simplify/SpatialInfo.h"

#include "platform/core/Bits.h"
#include "platform/core/HashPrime.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/MultiresGenerator.h"
#include "simplify/MultiresMethod.h"

#include <cfloat>
#include <cmath>

namespace zel {

// ---- WithNormalizedCoords ----

bool WithNormalizedCoords::InitVList(aryptr<const FVector> positions) {
    if (positions.EmptyQ()) return false;
    FVector lo(FLT_MAX, FLT_MAX, FLT_MAX);
    FVector hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const FVector& p : positions)
        for (int a = 0; a < 3; a++) {
            if (p[a] < lo[a]) lo[a] = p[a];
            if (p[a] > hi[a]) hi[a] = p[a];
        }
    float ext = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    // Each side grows by 1% of the largest extent, which keeps the outermost vertices off the
    // cube's faces: extents 10, 4 and 0 become 10.2, 4.2 and 0.2, and all axes are then scaled by
    // 1 / 10.2.
    double margin = 0.01 * ext;
    for (int a = 0; a < 3; a++) {
        hi[a] = float(hi[a] + margin);
        lo[a] = float(lo[a] - margin);
    }
    float grown = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    coords.SetCount(positions.Count());
    // FLT_MIN keeps the division finite when all positions coincide; the differences are then 0
    // and so is every coordinate.
    scale = float(1.0 / (double(grown) + FLT_MIN));
    origin = lo;
    for (int i = 0; i < positions.Count(); i++)
        for (int a = 0; a < 3; a++) {
            float c = float((double(positions[i][a]) - double(origin[a])) * double(scale));
            if (!(c > 0.0f)) c = 0.0f; // also a NaN
            if (c > 1.0f) c = 1.0f;
            coords[i][a] = c;
        }
    return true;
}

void WithNormalizedCoords::Clear() {
    coords.Free();
    scale = 1.0f;
    origin = FVector();
}

// ---- PoolHash ----

template <class K, class P, class H>
typename PoolHash<K, P, H>::Entry* PoolHash<K, P, H>::NewEntry() {
    // A whole block is threaded onto the free list at once. Entries keep their address until
    // Destroy, because Rehash relinks them and never copies them.
    if (!free_) {
        Entry* block = new Entry[blockSize_];
        blocks_.push_back(block);
        for (int i = 0; i < blockSize_; i++) {
            block[i].next = free_;
            free_ = block + i;
        }
    }
    Entry* e = free_;
    free_ = e->next;
    return e;
}

template <class K, class P, class H>
typename PoolHash<K, P, H>::Entry* PoolHash<K, P, H>::FindOrAdd(const K& key, bool& added) {
    // Growth has to come before head is bound, as Rehash replaces the bucket array and would leave
    // the reference dangling. With 7 buckets it starts at a count of 15.
    if (growing && count_ > 2 * int(buckets_.size())) Rehash(FindNextHashPrime(int(buckets_.size())));
    Entry*& head = buckets_[Bucket(key)];
    for (Entry* e = head; e; e = e->next)
        if (e->key == key) {
            added = false;
            return e;
        }
    Entry* e = NewEntry();
    e->key = key;
    e->payload = P();
    e->next = head;
    head = e;
    count_++;
    added = true;
    return e;
}

template <class K, class P, class H>
typename PoolHash<K, P, H>::Entry* PoolHash<K, P, H>::Find(const K& key) const {
    for (Entry* e = buckets_[Bucket(key)]; e; e = e->next)
        if (e->key == key) return e;
    return nullptr;
}

template <class K, class P, class H>
void PoolHash<K, P, H>::Rehash(int n) {
    if (n == int(buckets_.size()) || n <= 0) return;
    // The entries are collected first because relinking overwrites next, the pointer that the walk
    // along the old chains follows.
    std::vector<Entry*> all;
    all.reserve(size_t(count_));
    for (Entry* head : buckets_)
        for (Entry* e = head; e; e = e->next)
            all.push_back(e);
    buckets_.assign(size_t(n), nullptr);
    for (Entry* e : all) {
        Entry*& head = buckets_[Bucket(e->key)];
        e->next = head;
        head = e;
    }
}

template <class K, class P, class H>
void PoolHash<K, P, H>::RemoveAll(int n) {
    for (Entry*& head : buckets_) {
        while (head) {
            Entry* e = head;
            head = e->next;
            e->next = free_;
            free_ = e;
        }
    }
    // At least one bucket must remain, since Bucket takes the hash modulo the bucket count.
    buckets_.assign(size_t(n > 0 ? n : 1), nullptr);
    count_ = 0;
}

template <class K, class P, class H>
void PoolHash<K, P, H>::RemoveAll() {
    RemoveAll(FindHashPrime(0));
}

// Leaves no buckets at all, so RemoveAll has to run before the table is asked for a key again.
template <class K, class P, class H>
void PoolHash<K, P, H>::Destroy() {
    buckets_.clear();
    for (Entry* b : blocks_)
        delete[] b;
    blocks_.clear();
    free_ = nullptr;
    count_ = 0;
}

// The template bodies are in this .cpp, so a new combination of key, payload and hash needs its
// own instantiation here.
template class PoolHash<IVector, DuVert*, IVectorHash>;
template class PoolHash<IVector, uint32_t, FirstIndexHash>;

// ---- SpacialInfo ----

SpacialInfo::SpacialInfo() : grid(32) {}

void SpacialInfo::SetCellSize(double d) {
    const double kMinDist = 9.5367431640625e-7; // 2^-20
    // Adding 0.999 before the truncation rounds the reciprocal up: d = 0.3 gives 3.33 + 0.999 =
    // 4.33, so 4.
    double x = 1.0 / (d > kMinDist ? d : kMinDist) + double(0.999f);
    int b = n_sig_bits(uint32_t(x));
    if (b > 20) b = 20;
    if (b < 0) b = 0;
    bits = b;
    // One less than the cell count, so that the coordinate 1 falls into the last cell and not past
    // it: 3 bits give cells 0 to 7 and a scale of 7.
    scale = float((1 << b) - 1);
}

void SpacialInfo::Init(int vertexCount, double d) {
    enabled = true;
    grid.RemoveAll();
    links.assign(size_t(vertexCount > 0 ? vertexCount : 0), nullptr);
    SetCellSize(d);
}

IVector SpacialInfo::HashVector(const FVector& p) const {
    return IVector(int(p.x * scale), int(p.y * scale), int(p.z * scale));
}

void SpacialInfo::GetCube(const FVector& p, IVector& low, IVector& high) const {
    IVector c = HashVector(p);
    int end = 1 << bits;
    for (int a = 0; a < 3; a++) {
        // With 3 bits the end is 8: cell 0 gives the range [0, 2) and cell 7 gives [6, 8), so
        // cells at the rim have fewer neighbours.
        low[a] = c[a] - 1 > 0 ? c[a] - 1 : 0;
        high[a] = c[a] + 2 < end ? c[a] + 2 : end;
    }
}

void SpacialInfo::Dealloc() {
    grid.RemoveAll(4);
    links.clear();
    links.shrink_to_fit();
    enabled = false;
}

// ---- WithSpacialInfo ----

void WithSpacialInfo::SetObject(DuTrans* object) {
    coords_ = generator_->GetNormalizedCoords();
    corners_ = generator_->GetVertCorners();
    object_ = object;
    inGrid_.assign(size_t(object->GetVIndSpan()), false);
}

void WithSpacialInfo::Dealloc() {
    object_ = nullptr;
    coords_ = aryptr<FVector>();
    corners_ = aryptr<DuEFace*>();
    info_.Dealloc();
    inGrid_.clear();
    inGrid_.shrink_to_fit();
}

void WithSpacialInfo::RecomputeVertices(double d) {
    if (d == 0.0 || std::isnan(d)) {
        info_.Dealloc();
        return;
    }
    DuTriang& mesh = *object_;
    info_.Init(mesh.GetVIndSpan(), d);
    inGrid_.assign(size_t(mesh.GetVIndSpan()), false);
    // Each vertex enters the grid just before its own search, so in this pass a pair is proposed
    // once, by whichever of the two comes later in the list.
    for (DuVert* v = mesh.GetVertList(); v; v = v->next)
        if (!(v->flags & VERT_REMOVED)) RecomputeVertex(v);
}

void WithSpacialInfo::RecomputeVertex(DuVert* v) {
    // Must precede the test below, which reads the flag this call brings up to date.
    UpdateEdgeFlag(corners_[v->id]);
    if (!(v->flags & VERT_BORDER)) return;
    // Linking a vertex into its cell a second time would turn the list into a cycle and the search
    // below would not end. Vertices are not unlinked on removal either; the search skips them by
    // their flag.
    if (!inGrid_[v->id]) {
        inGrid_[v->id] = true;
        bool added;
        auto* cell = info_.grid.FindOrAdd(info_.HashVector(coords_[v->id]), added);
        info_.links[v->id] = cell->payload;
        cell->payload = v;
    }
    IVector lo, hi;
    info_.GetCube(coords_[v->id], lo, hi);
    for (int z = lo.z; z < hi.z; z++)
        for (int y = lo.y; y < hi.y; y++)
            for (int x = lo.x; x < hi.x; x++) {
                auto* cell = info_.grid.Find(IVector(x, y, z));
                if (!cell) continue;
                for (DuVert* w = cell->payload; w; w = info_.links[w->id])
                    if (w != v && !(w->flags & VERT_REMOVED)) host_->AddCollapse(v, w);
            }
}

} // namespace zel
