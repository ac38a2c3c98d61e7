#pragma once
// `FrEdgeHash<V>`: the tables of the face-tree freezer (DuFreezer.h) that remember what was made on
// an edge at a split level: the new vertex between two vertices, or the new texture-coordinate
// index between two indices, so that two faces split along their shared edge share it.
//
// A key is {lower id, higher id, level} (the ids in either order name the same edge). Its hash is
// ((((higher & 0x7FF) | (level << 11)) << 11) | (lower & 0x7FF)) in unsigned 32-bit arithmetic,
// modulo the bucket count; keys are compared in full, so ids that agree in their low 11 bits only
// share a bucket, never an entry. Entries come from a pool, 32 per chunk. The bucket count starts at
// FindHashPrime(0); Reserve(n) widens it to FindHashPrime(n); when an insertion leaves more entries
// than twice the buckets, the table rehashes to FindNextHashPrime of the bucket count.
//
// V is a trivially copyable value (a pointer, an int). One thread; no lock.

#include "platform/core/HashPrime.h"
#include "platform/core/MemMgr.h"
#include "platform/core/TAry.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace zel {

// An edge at a level: the two end ids in order (lo <= hi) and the level.
struct FrEdgeKey {
    int lo = 0;
    int hi = 0;
    int level = 0;

    // The key of the edge between ids a and b (either order) at `level`.
    static FrEdgeKey Of(int a, int b, int level) {
        return a <= b ? FrEdgeKey{a, b, level} : FrEdgeKey{b, a, level};
    }
    bool operator==(const FrEdgeKey& o) const { return lo == o.lo && hi == o.hi && level == o.level; }
};

// The key's hash before the modulo.
inline uint32_t FrEdgeKeyHash(const FrEdgeKey& k) {
    constexpr uint32_t kIdMask = 0x7FF;
    constexpr int kShift = 11;
    return ((((uint32_t(k.hi) & kIdMask) | (uint32_t(k.level) << kShift)) << kShift) |
            (uint32_t(k.lo) & kIdMask));
}

template <class V>
class FrEdgeHash {
    static_assert(std::is_trivially_copyable_v<V>, "entries are pooled without destructors");

public:
    static constexpr int kEntriesPerChunk = 32;

    FrEdgeHash() : pool_(int(sizeof(Node)), kEntriesPerChunk) { Rehash(FindHashPrime(0)); }
    FrEdgeHash(const FrEdgeHash&) = delete;
    FrEdgeHash& operator=(const FrEdgeHash&) = delete;
    ~FrEdgeHash() { buckets_.Free(); }

    // The value stored under the key, or null.
    V* Find(const FrEdgeKey& key) const {
        for (Node* n = buckets_[Slot(key)]; n; n = n->next)
            if (n->key == key) return &n->value;
        return nullptr;
    }
    // The value under the key; a new key is added with `init` and `added` set true, an existing one
    // answers its value and sets `added` false. The reference stays valid until Empty.
    V& FindOrAdd(const FrEdgeKey& key, const V& init, bool& added) {
        if (V* v = Find(key)) {
            added = false;
            return *v;
        }
        Node*& head = buckets_[Slot(key)];
        Node* n = new (pool_.New()) Node{head, key, init};
        head = n;
        ++count_;
        if (grow_ && count_ > 2 * buckets_.Count()) Rehash(FindNextHashPrime(uint32_t(buckets_.Count())));
        added = true;
        return n->value;
    }
    // Widens the buckets to FindHashPrime(n) when that is more than they are.
    void Reserve(int n) {
        const uint32_t want = FindHashPrime(n > 0 ? uint32_t(n) : 0u);
        if (want > uint32_t(buckets_.Count())) Rehash(want);
    }
    // Drops every entry (their memory goes back to the pool); the buckets keep their count.
    void Empty() {
        for (Node*& head : buckets_)
            head = nullptr;
        pool_.Flush();
        count_ = 0;
    }
    int Count() const { return count_; }
    int BucketCount() const { return buckets_.Count(); }

private:
    struct Node {
        Node* next;
        FrEdgeKey key;
        V value;
    };

    int Slot(const FrEdgeKey& key) const { return int(FrEdgeKeyHash(key) % uint32_t(buckets_.Count())); }

    void Rehash(uint32_t buckets) {
        TAry<Node*> old;
        old.Swap(buckets_);
        buckets_.SetCount(int(buckets));
        for (Node*& head : buckets_)
            head = nullptr;
        for (Node* chain : old)
            while (Node* n = chain) {
                chain = n->next;
                Node*& head = buckets_[Slot(n->key)];
                n->next = head;
                head = n;
            }
        old.Free();
    }

    MemMgrBase pool_;
    int count_ = 0;
    bool grow_ = true; // the table rehashes as it fills
    TAry<Node*> buckets_;
};

} // namespace zel
