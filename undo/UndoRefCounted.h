#pragma once
// UndoRefCounted: the reference count shared by the library's undo records and undo hosts.
//
// Mixed in over an interface whose first two operations are AddRef and Release: the count is a 32-bit
// signed integer that starts at 0, and the Release that brings it to 0 runs the deleting destructor.
// No lock: records and hosts live on one thread.

namespace zel {

template <class Base>
class UndoRefCounted : public Base {
public:
    using Base::Base;

    int AddRef() override { return ++refs_; }

    int Release() override {
        int n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // The present count, for assertions and memory accounting.
    int RefCount() const { return refs_; }

private:
    int refs_ = 0;
};

} // namespace zel
