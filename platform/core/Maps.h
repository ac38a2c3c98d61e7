#pragma once
// Hash maps of the core library, by integer key (IntMapBase, IntMap<T>) and by text key
// (StrMapBase, StrMap<T>).
//
// - Values live in nodes of a pool and never move: the address a map answers for a value stays
//   valid until that entry is removed or the map is flushed or destroyed, also while it grows.
// - Iteration visits the entries in the order they were first added (a removed and re-added key
//   goes to the end). The order does not depend on hashing, so it is the same on every run.
// - The untyped bases handle values through a CtorInfo; the typed maps fill it from T.
// - Add puts a copy of the value under the key (an existing value is assigned); AddNoValue finds
//   the key or adds it with a default value and says which; Find answers null when the key is
//   absent; Remove drops an entry; Flush drops all.
// - Integer keys are intptr_t, so both 32-bit ids and pointers serve as keys.
// - Values are stored at pointer alignment (8 bytes); types that need more are refused.
// - Do not add or remove entries while an Iter walks the map, except through Iter::RemoveCurrent.
// - Not thread-safe.

#include <cstddef>
#include <cstdint>

#include "platform/core/CString.h"
#include "platform/core/CtorInfo.h"
#include "platform/core/MemMgr.h"

namespace zel {

namespace map_detail {

struct Node {
    Node* chain; // next node in the same bucket
    Node* prev;  // insertion order
    Node* next;
    uint32_t hash;
};

// Buckets, insertion-order list and node pool shared by both key kinds. Keys are stored right
// after the node header, values after the key.
class NodeMap {
public:
    int Count() const { return count_; }
    bool EmptyQ() const { return count_ == 0; }
    // Buckets for about n entries (the table also grows by itself).
    void Reserve(int n);
    int BucketCount() const { return int(bucketCount_); }

    // Walks the entries in insertion order.
    class IterBase {
    public:
        explicit operator bool() const { return node_ != nullptr; }
        bool More() const { return node_ != nullptr; }
        void Next() { node_ = node_ ? node_->next : nullptr; }

    protected:
        IterBase(const NodeMap& m) : map_(const_cast<NodeMap*>(&m)), node_(m.first_) {}
        void* ValuePtr() const { return map_->ValueOf(node_); }
        void* KeyPtr() const { return map_->KeyOf(node_); }
        // Removes the current entry and moves to the next.
        void RemoveCurrentBase() {
            Node* n = node_;
            node_ = n->next;
            map_->RemoveNode(n);
        }
        NodeMap* map_;
        Node* node_;
    };

protected:
    NodeMap(const CtorInfo& valueInfo, int keySize, void (*destroyKey)(void*));
    NodeMap(const NodeMap&) = delete;
    NodeMap& operator=(const NodeMap&) = delete;
    ~NodeMap();

    void* KeyOf(Node* n) const { return reinterpret_cast<char*>(n) + keyOffset_; }
    void* ValueOf(Node* n) const { return reinterpret_cast<char*>(n) + valueOffset_; }
    Node* Bucket(uint32_t hash) const { return buckets_ ? buckets_[hash & (bucketCount_ - 1)] : nullptr; }
    // Spreads a text hash over the low bits, which pick the bucket.
    static uint32_t MixHash(uint32_t h) {
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        return h;
    }
    // A new node (key and value not yet built) linked at the end of the order and into its bucket.
    Node* NewNode(uint32_t hash);
    // Builds the value of a new node: default, or a copy of `src`.
    void ConstructValue(Node* n, const void* src);
    void AssignValue(Node* n, const void* src);
    // Unlinks and frees a node with its key; its value too unless `valueBuilt` is false (a node
    // whose value construction threw).
    void RemoveNode(Node* n, bool valueBuilt = true);
    void FlushNodes();

    CtorInfo valueInfo_;
    void (*destroyKey_)(void*);
    int keyOffset_;
    int valueOffset_;
    Node** buckets_ = nullptr;
    uint32_t bucketCount_ = 0; // 0 or a power of two
    int count_ = 0;
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    MemMgrBase pool_;

private:
    void Rehash(uint32_t buckets);
};

} // namespace map_detail

class IntMapBase : public map_detail::NodeMap {
public:
    using Key = intptr_t;
    explicit IntMapBase(const CtorInfo& valueInfo);
    ~IntMapBase() { Flush(); }

    // Puts a copy of *value (default value when null) under `key`; answers the stored value.
    void* Add(Key key, const void* value);
    // Finds `key` or adds it with a default value; isNew says which.
    void* AddNoValue(Key key, bool& isNew);
    void* Find(Key key) const {
        map_detail::Node* n = FindNode(key, HashKey(key));
        return n ? ValueOf(n) : nullptr;
    }
    bool Remove(Key key);
    void Flush() { FlushNodes(); }

    class Iter : public IterBase {
    public:
        explicit Iter(const IntMapBase& m) : IterBase(m) {}
        Key GetKey() const { return *static_cast<Key*>(KeyPtr()); }
        void* GetValue() const { return ValuePtr(); }
        void RemoveCurrent() { RemoveCurrentBase(); }
    };

    static uint32_t HashKey(Key key) {
        uint64_t h = uint64_t(key);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return uint32_t(h);
    }

private:
    // A new entry for a key known to be absent; `hash` is HashKey(key).
    void* AddNew(Key key, uint32_t hash, const void* value);
    // Inline: lookups are the hot path of every map user.
    map_detail::Node* FindNode(Key key, uint32_t hash) const {
        for (map_detail::Node* n = Bucket(hash); n; n = n->chain)
            if (n->hash == hash && *static_cast<Key*>(KeyOf(n)) == key) return n;
        return nullptr;
    }
};

class StrMapBase : public map_detail::NodeMap {
public:
    // caseSensitive false compares keys without regard to ASCII case (the first spelling added is
    // the one kept and listed).
    explicit StrMapBase(const CtorInfo& valueInfo, bool caseSensitive = true);
    ~StrMapBase() { Flush(); }

    bool CaseSensitiveQ() const { return caseSensitive_; }
    void* Add(strptr key, const void* value);
    void* AddNoValue(strptr key, bool& isNew);
    void* Find(strptr key) const;
    bool Remove(strptr key);
    void Flush() { FlushNodes(); }

    class Iter : public IterBase {
    public:
        explicit Iter(const StrMapBase& m) : IterBase(m) {}
        const cstring& GetKey() const { return *static_cast<cstring*>(KeyPtr()); }
        void* GetValue() const { return ValuePtr(); }
        void RemoveCurrent() { RemoveCurrentBase(); }
    };

private:
    // A new entry for a key known to be absent; `hash` is the key's mixed text hash.
    void* AddNew(strptr key, uint32_t hash, const void* value);
    map_detail::Node* FindNode(strptr key, uint32_t hash) const;
    bool caseSensitive_;
};

// An IntMapBase holding values of type T. Pointer keys may be given as pointers.
template <class T>
class IntMap : public IntMapBase {
public:
    static_assert(alignof(T) <= alignof(void*), "map values are stored at pointer alignment");
    IntMap() : IntMapBase(MakeCtorInfo<T>()) {}

    T* Add(Key key, const T& value) { return static_cast<T*>(IntMapBase::Add(key, &value)); }
    T* AddNoValue(Key key, bool& isNew) { return static_cast<T*>(IntMapBase::AddNoValue(key, isNew)); }
    T* AddNoValue(Key key) {
        bool isNew;
        return AddNoValue(key, isNew);
    }
    T* Find(Key key) const { return static_cast<T*>(IntMapBase::Find(key)); }
    bool Remove(Key key) { return IntMapBase::Remove(key); }
    template <class P>
    T* Add(P* key, const T& value) {
        return Add(Key(key), value);
    }
    template <class P>
    T* AddNoValue(P* key, bool& isNew) {
        return AddNoValue(Key(key), isNew);
    }
    template <class P>
    T* Find(P* key) const {
        return Find(Key(key));
    }
    template <class P>
    bool Remove(P* key) {
        return Remove(Key(key));
    }

    class Iter : public IntMapBase::Iter {
    public:
        explicit Iter(const IntMap& m) : IntMapBase::Iter(m) {}
        T& GetValue() const { return *static_cast<T*>(IntMapBase::Iter::GetValue()); }
        Iter& operator++() {
            Next();
            return *this;
        }
    };
};

// A StrMapBase holding values of type T.
template <class T>
class StrMap : public StrMapBase {
public:
    static_assert(alignof(T) <= alignof(void*), "map values are stored at pointer alignment");
    explicit StrMap(bool caseSensitive = true) : StrMapBase(MakeCtorInfo<T>(), caseSensitive) {}

    T* Add(strptr key, const T& value) { return static_cast<T*>(StrMapBase::Add(key, &value)); }
    T* AddNoValue(strptr key, bool& isNew) { return static_cast<T*>(StrMapBase::AddNoValue(key, isNew)); }
    T* AddNoValue(strptr key) {
        bool isNew;
        return AddNoValue(key, isNew);
    }
    T* Find(strptr key) const { return static_cast<T*>(StrMapBase::Find(key)); }

    class Iter : public StrMapBase::Iter {
    public:
        explicit Iter(const StrMap& m) : StrMapBase::Iter(m) {}
        T& GetValue() const { return *static_cast<T*>(StrMapBase::Iter::GetValue()); }
        Iter& operator++() {
            Next();
            return *this;
        }
    };
};

// A map from pointers of type K* to values V.
template <class K, class V>
class PtrMap : public IntMap<V> {
public:
    V* Add(const K* key, const V& value) { return IntMap<V>::Add(intptr_t(key), value); }
    V* Find(const K* key) const { return IntMap<V>::Find(intptr_t(key)); }
    bool Remove(const K* key) { return IntMap<V>::Remove(intptr_t(key)); }
};

} // namespace zel
