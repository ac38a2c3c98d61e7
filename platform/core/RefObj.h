#pragma once
// Small bases of counted and queryable objects.
//
// WithCastTo: the one-operation interface query. CastTo(iid) answers the interface of this object
// with that id, or null.
//
// RefObjBase: a reference-counted object. Virtual operations in this order: AddRef, Release, the
// deleting destructor, Delete. The count starts at 0 (plain-pointer factories hand objects out so);
// Release at count 1 calls Delete, which deletes the object (a class may override Delete to put the
// object elsewhere). Counting is not interlocked: one thread per object.

#include "platform/core/Guid.h"

namespace zel {

class WithCastTo {
public:
    virtual void* CastTo(const GUID& iid) = 0;

protected:
    ~WithCastTo() = default;
};

class RefObjBase {
public:
    RefObjBase() = default;
    RefObjBase(const RefObjBase&) : refs_(0) {} // a copy starts uncounted
    RefObjBase& operator=(const RefObjBase&) { return *this; }

    virtual void AddRef() { ++refs_; }
    virtual void Release() {
        if (--refs_ == 0) Delete();
    }
    virtual ~RefObjBase() = default;
    virtual void Delete() { delete this; }

    int GetRefCount() const { return refs_; }

private:
    int refs_ = 0;
};

} // namespace zel
