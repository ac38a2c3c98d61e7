#pragma once
// QNamespaces: the short aliases of module GUIDs that texts written by people use
// ("Edit::Paste" for "{...}::Paste"), kept as a two-way map. Every module object has one; the
// module's tool database adds its aliases. Not thread-safe.

#include "platform/core/CString.h"
#include "platform/core/Guid.h"
#include "platform/core/Maps.h"
#include "platform/core/MemMgr.h"
#include "platform/core/TAry.h"

#include <cstdint>

namespace zel {

class QNamespaces {
public:
    QNamespaces();
    ~QNamespaces();
    QNamespaces(const QNamespaces&) = delete;
    QNamespaces& operator=(const QNamespaces&) = delete;

    // The GUID of the alias; the zero GUID when the alias is unknown.
    GUID GetGUID(strptr alias) const;
    // The alias names `guid` from now on; the GUID's alias (the one GetAlias answers) becomes it.
    void AddGUID(strptr alias, const GUID& guid);
    // The GUID's latest alias; its braced text form when it has none.
    cstring GetAlias(const GUID& guid) const;

    // The number of GUIDs that have an alias, and the inverse table's bucket count.
    int Count() const { return count_; }
    int BucketCount() const { return buckets_.Count(); }
    // The inverse table's hash of a GUID (before the modulo).
    static uint32_t Hash(const GUID& guid);

private:
    struct Node {
        Node* next;
        GUID guid;
        cstring alias;
    };
    Node* FindNode(const GUID& guid) const;
    void Rehash(int buckets);

    StrMap<GUID> aliases_;
    MemMgrBase pool_;
    int count_ = 0;
    TAry<Node*> buckets_;
};

} // namespace zel
