#pragma once
// Counted pointers of the core library, over objects whose first two virtual operations are
// AddRef and Release (Release deletes the object when its count reaches 0).
//
// refptr<T>: holds one reference while it points at an object. Made from a plain pointer it takes
// a reference of its own (plain-pointer factories hand out objects with count 0).
//
// temp_refptr<T>: the result type of factories that hand out one reference. It carries that
// reference to whoever takes it: a refptr made or assigned from a temp_refptr adopts the reference
// without another AddRef; a temp_refptr that nobody takes releases it when it dies.
// Both may be null. Neither is thread-safe beyond the pointee's own counting.
//
// RefCountOf(p): the count of an object whose Release answers it.

#include <utility>

namespace zel {

template <class T>
class temp_refptr;

template <class T>
class refptr {
public:
    using zel_relocatable = void; // one pointer: arrays may move it bytewise
    refptr() noexcept = default;
    refptr(std::nullptr_t) noexcept {}
    refptr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    refptr(const refptr& o) : refptr(o.p_) {}
    refptr(refptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    refptr(const refptr<U>& o) : refptr(o.get()) {}
    template <class U>
    refptr(temp_refptr<U>&& o) noexcept : p_(o.Detach()) {}
    ~refptr() { Release(); }

    refptr& operator=(const refptr& o) { return Assign(o.p_); }
    refptr& operator=(refptr&& o) noexcept {
        if (this != &o) {
            T* old = p_;
            p_ = o.p_;
            o.p_ = nullptr;
            if (old) old->Release();
        }
        return *this;
    }
    refptr& operator=(T* p) { return Assign(p); }
    refptr& operator=(std::nullptr_t) {
        Release();
        return *this;
    }
    template <class U>
    refptr& operator=(temp_refptr<U>&& o) {
        T* old = p_;
        p_ = o.Detach();
        if (old) old->Release();
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }

    // Takes over a reference the caller already holds (no AddRef).
    void Attach(T* p) {
        T* old = p_;
        p_ = p;
        if (old) old->Release();
    }
    // Gives up the reference to the caller (no Release) and becomes null.
    T* Detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    // Releases the reference and becomes null.
    void Release() {
        T* p = p_;
        p_ = nullptr;
        if (p) p->Release();
    }
    void swap(refptr& o) noexcept { std::swap(p_, o.p_); }

private:
    refptr& Assign(T* p) {
        // AddRef first: assigning an object that the old one keeps alive stays safe.
        if (p) p->AddRef();
        T* old = p_;
        p_ = p;
        if (old) old->Release();
        return *this;
    }
    T* p_ = nullptr;
};

template <class T>
class temp_refptr {
public:
    temp_refptr() noexcept = default;
    temp_refptr(std::nullptr_t) noexcept {}
    // Takes a reference of `p` to hand out.
    explicit temp_refptr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    temp_refptr(const refptr<T>& r) : temp_refptr(r.get()) {}
    temp_refptr(temp_refptr&& o) noexcept : p_(o.Detach()) {}
    template <class U>
    temp_refptr(temp_refptr<U>&& o) noexcept : p_(o.Detach()) {}
    temp_refptr(const temp_refptr&) = delete;
    temp_refptr& operator=(const temp_refptr&) = delete;
    temp_refptr& operator=(temp_refptr&& o) noexcept {
        if (this != &o) {
            T* old = p_;
            p_ = o.Detach();
            if (old) old->Release();
        }
        return *this;
    }
    ~temp_refptr() {
        if (p_) p_->Release();
    }

    // Wraps a reference the caller already holds, to hand it out (no AddRef).
    static temp_refptr Adopt(T* p) {
        temp_refptr t;
        t.p_ = p;
        return t;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }
    // Gives the reference to the caller (no Release) and becomes null.
    T* Detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_ = nullptr;
};

// The present count of an object whose interface has no count query: one AddRef, and the Release
// that follows answers the count. `p` must not be null.
template <class T>
int RefCountOf(T* p) {
    p->AddRef();
    return p->Release();
}

} // namespace zel
