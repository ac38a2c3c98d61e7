#pragma once
// `TxtInfoAgg`: a texture aggregate, an extension object attached to a `TxtInfo` in the texture's
// aggregate table at the id TxtInfo::RegisterAgg() handed out for its class.
//
// The table holds one counted reference per entry. When a texture is cloned, the core calls Copy on
// every aggregate of the source, which puts a copy of itself on the clone (through its class's
// GetOrCreate on `to`). The operations keep this slot order; a concrete aggregate adds its own
// operations after them and its deleting destructor last. The defaults do nothing; the three- and
// four-argument notifications pass their first argument on to the first one-argument notification.
//
// An aggregate that offers more interfaces (the info node of the texture info tree, for one) also
// derives from `IAggCastable`, its second interface.

#include "platform/core/Guid.h"
#include "platform/core/QFlags.h"

namespace zel {

class TxtInfo;

// How a texture is cloned.
enum TxtInfoCloneFlags_ : unsigned int {
    TXTCLONE_NONE = 0,
    TXTCLONE_KEEP_FILE_NAMES = 1, // the clone stands for the same files (image merging)
};
using TxtInfoCloneFlags = QFlags<TxtInfoCloneFlags_, unsigned int>;

class TxtInfoAgg {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // `from` was cloned into `to`: put a copy of this aggregate on `to`.
    virtual void Copy(TxtInfo& from, TxtInfo& to, TxtInfoCloneFlags flags) = 0;
    virtual void Notify1(void*) {}
    virtual void Notify2(void*) {}
    virtual void Notify3(void*) {}
    virtual void AddMemUsage(double&, double&, double&) {}
    virtual void Notify4(void* a, void*, void*) { Notify1(a); }
    virtual void Notify5(void* a, void*, void*, void*) { Notify1(a); }

protected:
    virtual ~TxtInfoAgg() = default;
};

// The second interface of an aggregate: answers the interface named by `iid`, or null.
class IAggCastable {
public:
    virtual void* CastTo(const GUID& iid) = 0;

protected:
    virtual ~IAggCastable() = default;
};

} // namespace zel
