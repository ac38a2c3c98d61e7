#pragma once
// RefCounted<Base>: the reference count of a counted object, mixed in over an interface whose
// AddRef and Release answer the new count (int).
//
// The count is a 32-bit signed integer that starts at 0 (factories hand such objects out with 0 and
// the first holder's AddRef makes it 1); the Release that brings it to 0 runs the deleting
// destructor, which Base must declare virtual. The mixin only overrides: the order of Base's virtual
// operations stays as Base declares it. No lock: one thread per object.

namespace zel {

template <class Base>
class RefCounted : public Base {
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
