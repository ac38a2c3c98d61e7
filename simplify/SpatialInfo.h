#pragma once
// Normalised coordinates and the spatial pairing of border vertices (private to simplify/).
//
// WithNormalizedCoords maps an object's positions into the unit cube with a small margin, so that
// every threshold of the cost methods is relative to the object's size. On those coordinates
// SpacialInfo is a grid of cells kept in a PoolHash, and WithSpacialInfo proposes merging border
// vertices that lie within one cell of each other even when no edge joins them (closing cracks
// between nearly coincident borders); it hands each pair to its host, a cost method.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

#include <cstdint>
#include <vector>

namespace zel {

class DuTrans;
class DuMultiresGenerator;
class SpacialInfoHost;
struct DuVert;
struct DuEFace;

// ---- Normalised coordinates ----
class WithNormalizedCoords {
public:
    // Positions by vertex id; false (and nothing changed) for an empty array.
    bool InitVList(aryptr<const FVector> positions);
    void Clear();

    TAry<FVector> coords; // one per vertex id, inside [0, 1]^3
    float scale = 1.0f;   // normalised = (position - origin) * scale
    FVector origin;
};

// ---- PoolHash: a chained hash table with pooled entries ----
struct IVectorHash {
    uint32_t operator()(const IVector& k) const {
        return (((uint32_t(k.x) << 11) ^ uint32_t(k.y)) << 11) ^ uint32_t(k.z);
    }
};

// Buckets chosen by the first index of the key alone (the smoothing-group boundary table).
struct FirstIndexHash {
    uint32_t operator()(const IVector& k) const { return uint32_t(k.x); }
};

template <class Key, class Payload, class Hash>
class PoolHash {
public:
    struct Entry {
        Entry* next;
        Key key;
        Payload payload;
    };

    explicit PoolHash(int blockSize) : blockSize_(blockSize) { RemoveAll(); }
    ~PoolHash() { Destroy(); }
    PoolHash(const PoolHash&) = delete;
    PoolHash& operator=(const PoolHash&) = delete;

    // The entry of `key`, made (with a value-initialised payload) when it is missing.
    Entry* FindOrAdd(const Key& key, bool& added);
    // The entry of `key`, or null.
    Entry* Find(const Key& key) const;
    // Moves every entry into n new buckets (nothing when n is the bucket count).
    void Rehash(int n);
    // Every entry back to the pool; FindHashPrime(0) empty buckets.
    void RemoveAll();
    // Every entry back to the pool; `buckets` empty buckets.
    void RemoveAll(int buckets);
    void Destroy();

    int Count() const { return count_; }
    int Buckets() const { return int(buckets_.size()); }
    bool growing = true;

private:
    uint32_t Bucket(const Key& k) const { return Hash()(k) % uint32_t(buckets_.size()); }
    Entry* NewEntry();

    int blockSize_;
    std::vector<Entry*> buckets_;
    std::vector<Entry*> blocks_;
    Entry* free_ = nullptr;
    int count_ = 0;
};

// ---- The grid ----
class SpacialInfo {
public:
    SpacialInfo();
    // Enabled; the grid emptied; one link per vertex; cell size from the distance d.
    void Init(int vertexCount, double d);
    IVector HashVector(const FVector& p) const;
    // The half-open range [low, high) of the 3 x 3 x 3 cells around p, cut at the grid's ends.
    void GetCube(const FVector& p, IVector& low, IVector& high) const;
    // The grid emptied to four buckets, links freed, disabled.
    void Dealloc();
    // Bits per axis and cell scale for a pairing distance.
    void SetCellSize(double d);

    PoolHash<IVector, DuVert*, IVectorHash> grid;
    std::vector<DuVert*> links; // per vertex id: the next vertex of its cell
    int bits = 0;
    float scale = 0.0f; // 2^bits - 1
    bool enabled = false;
};

// ---- The pairing of a cost method ----
class WithSpacialInfo {
public:
    void SetGenerator(DuMultiresGenerator* g) { generator_ = g; }
    void SetHost(SpacialInfoHost* h) { host_ = h; }
    // Takes the generator's coordinates and corner table; sizes the membership bits.
    void SetObject(DuTrans* object);
    // Rebuilds the grid for distance d over every live vertex; d = 0 (or NaN) switches pairing off.
    void RecomputeVertices(double d);
    // Updates v's border flag, enters a border vertex into the grid, and proposes it with every
    // live vertex of the 27 cells around it.
    void RecomputeVertex(DuVert* v);
    bool SpacialInfoEnabledQ() const { return info_.enabled; }
    void Dealloc();
    const SpacialInfo& Info() const { return info_; }

private:
    std::vector<bool> inGrid_;
    SpacialInfo info_;
    DuMultiresGenerator* generator_ = nullptr;
    DuTrans* object_ = nullptr;
    aryptr<FVector> coords_;
    aryptr<DuEFace*> corners_;
    SpacialInfoHost* host_ = nullptr;
};

} // namespace zel
