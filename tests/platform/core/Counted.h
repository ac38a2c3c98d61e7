#pragma once
// Instrumented element types for the container tests.

namespace zel::testing {

// Counts live objects: constructions minus destructions.
struct Tracked {
    static inline int live = 0;
    int value = 0;
    Tracked() { ++live; }
    Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked(Tracked&& o) noexcept : value(o.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};

// Tracked, but declared movable by its bytes: arrays move it with realloc and memmove.
struct TrackedRelocatable : Tracked {
    using zel_relocatable = void;
    using Tracked::Tracked;
};

// A counted object: AddRef and Release first, deleted at count 0; counts deletions.
class Counted {
public:
    static inline int deleted = 0;
    virtual void AddRef() { ++refs; }
    virtual void Release() {
        if (--refs == 0) delete this;
    }
    virtual ~Counted() { ++deleted; }
    int refs = 0;
};

} // namespace zel::testing
