/*
 * Keeps each map node in two structures at once: a chain per bucket for lookup, and a doubly
 * linked list for insertion order. An add hashes the key, searches its bucket, then either assigns
 * to the value found or links a new node and builds key and value inside it. Values are handled
 * through CtorInfo functions and keys through destroyKey_, so both key kinds share the node code.
 * The derived destructors flush the entries, because the base destructor only frees the bucket
 * array and runs no value or key destructors.
 */
#include "platform/core/Maps.h"

#include <cstring>
#include <new>

#include "platform/core/Memory.h"

namespace zel {

namespace map_detail {

namespace {
// Keys and values sit at pointer alignment: smaller nodes, fewer cache misses (the typed maps check
// that their value types need no more).
constexpr int kAlign = alignof(void*);
int AlignUp(int n) {
    return (n + kAlign - 1) / kAlign * kAlign;
}
constexpr uint32_t kFirstBuckets = 16;
// The bucket index is hash & (count - 1), which needs a power of two: 5 gives 16, 100 gives 128.
// Doubling stops at 1 << 30.
uint32_t PowerOfTwoAtLeast(uint32_t n) {
    uint32_t b = kFirstBuckets;
    while (b < n && b < (1u << 30))
        b <<= 1;
    return b;
}
} // namespace

// Each offset feeds the next initializer, so the members must stay declared in this order. With
// 8-byte pointers the header takes 32 bytes, an integer key sits at 32 and the value at 40.
NodeMap::NodeMap(const CtorInfo& valueInfo, int keySize, void (*destroyKey)(void*))
    : valueInfo_(valueInfo), destroyKey_(destroyKey), keyOffset_(AlignUp(int(sizeof(Node)))),
      valueOffset_(AlignUp(keyOffset_ + keySize)),
      pool_(valueOffset_ + (valueInfo.size > 0 ? valueInfo.size : 1), 64) {}

NodeMap::~NodeMap() {
    free_chk(buckets_);
}

void NodeMap::Reserve(int n) {
    if (n <= 0) return;
    uint32_t want = PowerOfTwoAtLeast(uint32_t(n));
    if (want > bucketCount_) Rehash(want);
}

void NodeMap::Rehash(uint32_t buckets) {
    free_chk(buckets_);
    buckets_ = static_cast<Node**>(malloc_chk(sizeof(Node*) * buckets));
    std::memset(buckets_, 0, sizeof(Node*) * buckets);
    bucketCount_ = buckets;
    // Relinking only: the nodes (and so the values) stay where they are.
    for (Node* n = first_; n; n = n->next) {
        Node*& head = buckets_[n->hash & (bucketCount_ - 1)];
        n->chain = head;
        head = n;
    }
}

Node* NodeMap::NewNode(uint32_t hash) {
    // Keep at most one entry per bucket on average.
    if (!buckets_)
        Rehash(kFirstBuckets);
    else if (uint32_t(count_) >= bucketCount_ && bucketCount_ < (1u << 30))
        Rehash(bucketCount_ * 2);
    // Growth has to come before linking, since the bucket index depends on the bucket count.
    // Adding the 17th entry turns 16 buckets into 32.
    Node* n = static_cast<Node*>(pool_.New());
    n->hash = hash;
    Node*& head = buckets_[hash & (bucketCount_ - 1)];
    n->chain = head;
    head = n;
    n->next = nullptr;
    n->prev = last_;
    if (last_)
        last_->next = n;
    else
        first_ = n;
    last_ = n;
    ++count_;
    return n;
}

void NodeMap::ConstructValue(Node* n, const void* src) {
    void* v = ValueOf(n);
    if (src && valueInfo_.copy) {
        valueInfo_.copy(v, src);
        return;
    }
    // Without a copy function, a value is default-built or zeroed first, so that the assignment
    // below has something to assign to.
    if (valueInfo_.construct)
        valueInfo_.construct(v);
    else
        std::memset(v, 0, std::size_t(valueInfo_.size > 0 ? valueInfo_.size : 1));
    if (src) AssignValue(n, src);
}

void NodeMap::AssignValue(Node* n, const void* src) {
    if (valueInfo_.assign)
        valueInfo_.assign(ValueOf(n), src);
    else if (valueInfo_.size > 0)
        std::memcpy(ValueOf(n), src, std::size_t(valueInfo_.size));
}

void NodeMap::RemoveNode(Node* n, bool valueBuilt) {
    // Walks the links rather than the nodes, so removing the chain's head needs no special case.
    // The node must be in this chain, as the loop has no end test.
    Node** link = &buckets_[n->hash & (bucketCount_ - 1)];
    while (*link != n)
        link = &(*link)->chain;
    *link = n->chain;
    (n->prev ? n->prev->next : first_) = n->next;
    (n->next ? n->next->prev : last_) = n->prev;
    --count_;
    // Destructors run before Delete, which overwrites the start of the node with its free-list
    // link.
    if (valueBuilt && valueInfo_.destroy) valueInfo_.destroy(ValueOf(n));
    destroyKey_(KeyOf(n));
    pool_.Delete(n);
}

void NodeMap::FlushNodes() {
    for (Node* n = first_; n;) {
        Node* next = n->next;
        if (valueInfo_.destroy) valueInfo_.destroy(ValueOf(n));
        destroyKey_(KeyOf(n));
        n = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
    // Releases all nodes in one go, hence no Delete in the loop. The bucket array keeps its size
    // for refilling.
    pool_.Flush();
    if (buckets_) std::memset(buckets_, 0, sizeof(Node*) * bucketCount_);
}

} // namespace map_detail

using map_detail::Node;

namespace {
// Integer keys need no cleanup, but destroyKey_ is called without a null test.
void NoKeyDestroy(void*) {}
void DestroyTextKey(void* k) {
    static_cast<cstring*>(k)->~cstring();
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
} // namespace

IntMapBase::IntMapBase(const CtorInfo& valueInfo) : NodeMap(valueInfo, int(sizeof(Key)), &NoKeyDestroy) {}

void* IntMapBase::Add(Key key, const void* value) {
    uint32_t h = HashKey(key);
    if (Node* n = FindNode(key, h)) {
        // A null value leaves an existing entry as it is.
        if (value) AssignValue(n, value);
        return ValueOf(n);
    }
    return AddNew(key, h, value);
}

void* IntMapBase::AddNew(Key key, uint32_t hash, const void* value) {
    Node* n = NewNode(hash);
    *static_cast<Key*>(KeyOf(n)) = key;
    try {
        ConstructValue(n, value);
    } catch (...) {
        RemoveNode(n, false); // the half-made entry goes; no value to destroy
        throw;
    }
    return ValueOf(n);
}

void* IntMapBase::AddNoValue(Key key, bool& isNew) {
    uint32_t h = HashKey(key);
    if (Node* n = FindNode(key, h)) {
        isNew = false;
        return ValueOf(n);
    }
    isNew = true;
    return AddNew(key, h, nullptr);
}

bool IntMapBase::Remove(Key key) {
    Node* n = FindNode(key, HashKey(key));
    if (!n) return false;
    RemoveNode(n);
    return true;
}

StrMapBase::StrMapBase(const CtorInfo& valueInfo, bool caseSensitive)
    : NodeMap(valueInfo, int(sizeof(cstring)), &DestroyTextKey), caseSensitive_(caseSensitive) {}

Node* StrMapBase::FindNode(strptr key, uint32_t hash) const {
    for (Node* n = Bucket(hash); n; n = n->chain) {
        // Unequal hashes or lengths rule a node out before any text is compared.
        if (n->hash != hash) continue;
        const cstring& k = *static_cast<cstring*>(KeyOf(n));
        if (k.size() != key.size()) continue;
        if (caseSensitive_) {
            if (std::memcmp(k.data(), key.data(), key.size()) == 0) return n;
        } else {
            bool same = true;
            for (std::size_t i = 0; same && i < key.size(); ++i)
                same = Lower(k[i]) == Lower(key[i]);
            if (same) return n;
        }
    }
    return nullptr;
}

void* StrMapBase::Add(strptr key, const void* value) {
    // When case is ignored, spellings such as "Ab" and "aB" must hash alike, because FindNode
    // rejects a differing hash first.
    uint32_t h = MixHash(HashText(key, !caseSensitive_));
    if (Node* n = FindNode(key, h)) {
        if (value) AssignValue(n, value);
        return ValueOf(n);
    }
    return AddNew(key, h, value);
}

void* StrMapBase::AddNew(strptr key, uint32_t hash, const void* value) {
    Node* n = NewNode(hash);
    // Built empty before the try block, so RemoveNode always finds a live key to destroy, even
    // when Set throws.
    new (KeyOf(n)) cstring();
    try {
        static_cast<cstring*>(KeyOf(n))->Set(key);
        ConstructValue(n, value);
    } catch (...) {
        RemoveNode(n, false); // the half-made entry goes; no value to destroy
        throw;
    }
    return ValueOf(n);
}

void* StrMapBase::AddNoValue(strptr key, bool& isNew) {
    uint32_t h = MixHash(HashText(key, !caseSensitive_));
    if (Node* n = FindNode(key, h)) {
        isNew = false;
        return ValueOf(n);
    }
    isNew = true;
    return AddNew(key, h, nullptr);
}

void* StrMapBase::Find(strptr key) const {
    Node* n = FindNode(key, MixHash(HashText(key, !caseSensitive_)));
    return n ? ValueOf(n) : nullptr;
}

bool StrMapBase::Remove(strptr key) {
    Node* n = FindNode(key, MixHash(HashText(key, !caseSensitive_)));
    if (!n) return false;
    RemoveNode(n);
    return true;
}

} // namespace zel
