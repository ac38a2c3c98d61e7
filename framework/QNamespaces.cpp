/*
 * Maps aliases to GUIDs with a string map and GUIDs back to aliases with a chained hash table.
 * AddGUID writes both sides, GetGUID reads the first and GetAlias the second. The table's nodes
 * live in a pool, so they are built with placement new and destroyed by hand before their memory
 * goes back.
 */
#include "framework/QNamespaces.h"

#include "platform/core/HashPrime.h"

#include <new>

namespace zel {

QNamespaces::QNamespaces() : aliases_(true), pool_(int(sizeof(Node)), 32) {
    buckets_.SetCount(int(FindHashPrime(0)));
    for (Node*& b : buckets_)
        b = nullptr;
}

QNamespaces::~QNamespaces() {
    for (Node* b : buckets_) {
        while (b) {
            Node* next = b->next;
            b->~Node();
            pool_.Delete(b);
            b = next;
        }
    }
}

// Data4 takes no part, so GUIDs that differ only there share a bucket and FindNode's full
// comparison tells them apart.
uint32_t QNamespaces::Hash(const GUID& g) {
    uint32_t h = uint32_t(g.Data3) ^ (g.Data1 << 2);
    h = (h << 10) ^ uint32_t(g.Data2);
    return (h << 10) ^ (g.Data1 >> 10);
}

QNamespaces::Node* QNamespaces::FindNode(const GUID& guid) const {
    for (Node* n = buckets_[int(Hash(guid) % uint32_t(buckets_.Count()))]; n; n = n->next)
        if (n->guid == guid) return n;
    return nullptr;
}

// Relinks the existing nodes into the new buckets; none is copied or reallocated.
void QNamespaces::Rehash(int buckets) {
    TAry<Node*> old;
    old.Swap(buckets_);
    buckets_.SetCount(buckets);
    for (Node*& b : buckets_)
        b = nullptr;
    for (Node* b : old) {
        while (b) {
            Node* next = b->next;
            Node*& head = buckets_[int(Hash(b->guid) % uint32_t(buckets))];
            b->next = head;
            head = b;
            b = next;
        }
    }
}

GUID QNamespaces::GetGUID(strptr alias) const {
    const GUID* g = aliases_.Find(alias);
    return g ? *g : kNullGuid;
}

void QNamespaces::AddGUID(strptr alias, const GUID& guid) {
    aliases_.Add(alias, guid);
    if (Node* n = FindNode(guid)) {
        n->alias = alias;
        return;
    }
    // Keeps chains at about two nodes on average: with 11 buckets, growth comes when 23 nodes are
    // already stored. It must precede the choice of head, which depends on the bucket count.
    if (count_ > 2 * buckets_.Count()) Rehash(int(FindNextHashPrime(uint32_t(buckets_.Count()))));
    Node* n = new (pool_.New()) Node{nullptr, guid, cstring(alias)};
    Node*& head = buckets_[int(Hash(guid) % uint32_t(buckets_.Count()))];
    n->next = head;
    head = n;
    ++count_;
}

cstring QNamespaces::GetAlias(const GUID& guid) const {
    if (Node* n = FindNode(guid)) return n->alias;
    return PrintGuid(guid, kGuidBraces);
}

} // namespace zel
