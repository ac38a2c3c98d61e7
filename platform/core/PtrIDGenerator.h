#pragma once
// PtrIDGenerator<T>: numbers pointers in the order they are added, from 0. A pointer added again
// keeps its number; GetID answers -1 for a pointer never added; GetPtr answers null for a number
// not handed out. It holds no references and never dereferences the pointers.

#include "platform/core/Maps.h"
#include "platform/core/TAry.h"

namespace zel {

template <class T>
class PtrIDGenerator {
public:
    // The number of `p` (a new one, the next in order, when `p` is new).
    int Add(T* p) {
        bool isNew;
        int* id = ids_.AddNoValue(intptr_t(p), isNew);
        if (isNew) {
            *id = ptrs_.Count();
            ptrs_.Add(p);
        }
        return *id;
    }
    int GetID(const T* p) const {
        const int* id = ids_.Find(intptr_t(p));
        return id ? *id : -1;
    }
    T* GetPtr(int id) const { return id >= 0 && id < ptrs_.Count() ? ptrs_[id] : nullptr; }
    // Numbers handed out so far; also the next number.
    int Count() const { return ptrs_.Count(); }
    int GetNextID() const { return ptrs_.Count(); }
    // The pointers by number.
    aryptr<T* const> GetPtrs() const { return aryptr<T* const>(ptrs_.Items(), ptrs_.Count()); }
    void Flush() {
        ids_.Flush();
        ptrs_.Free();
    }

private:
    IntMap<int> ids_;
    PtrTAry<T> ptrs_;
};

} // namespace zel
