#pragma once
// Growable arrays of the core library and their views.
//
//   TAry<T>     items of T          {items, count, capacity}
//   PtrTAry<T>  pointers T*         the owner decides whether the pointees are deleted
//   RefTAry<T>  counted pointers T* each entry holds one reference (AddRef on entry, Release on exit)
//   aryptr<T>   a (pointer, count) view, passed by value; it owns nothing
//
// Rules shared by all three arrays:
// - Growth goes to the larger of twice the capacity and the count needed.
// - A non-null buffer whose capacity is 0 is borrowed (see Borrow): the array reads and writes it but
//   does not own it. Emptying or freeing the array forgets a borrowed buffer without freeing it and
//   without destroying (or releasing) its entries; growing copies the entries into an own buffer.
// - Buffers come from malloc_chk/realloc_chk (never null; std::bad_alloc when memory runs out).
// - Pointers and references to items stay valid until the array grows, shrinks its buffer or is freed.
// - Indices are int and checked by assert only (programmer errors).
// - Not thread-safe; one writer at a time.

#include <cassert>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/core/Memory.h"

namespace zel {

template <class T>
class TAry;

// Types whose objects may be moved by copying their bytes (and not destroying the source): trivially
// copyable types, and classes that say so with a member `using zel_relocatable = void;` (one owning
// pointer and plain fields, no pointer into themselves). Arrays move such items with realloc and
// memmove instead of one move-construct and destroy per item.
template <class T, class = void>
struct RelocatableQ : std::is_trivially_copyable<T> {};
template <class T>
struct RelocatableQ<T, std::void_t<typename T::zel_relocatable>> : std::true_type {};

// A (pointer, count) view of items; it owns nothing and is passed by value.
template <class T>
class aryptr {
public:
    constexpr aryptr() = default;
    constexpr aryptr(T* items, int count) : items_(items), count_(count) {}
    aryptr(TAry<T>& a);
    template <class U, class = std::enable_if_t<std::is_same_v<T, U const>>>
    aryptr(const TAry<U>& a);
    template <class U, class = std::enable_if_t<std::is_same_v<T, U const>>>
    constexpr aryptr(aryptr<U> a) : items_(a.begin()), count_(a.Count()) {}

    T* Items() const { return items_; }
    T* data() const { return items_; }
    int Count() const { return count_; }
    std::size_t size() const { return std::size_t(count_); }
    bool EmptyQ() const { return count_ == 0; }
    T& operator[](int i) const {
        assert(i >= 0 && i < count_);
        return items_[i];
    }
    T* begin() const { return items_; }
    T* end() const { return items_ + count_; }
    T& Last() const {
        assert(count_ > 0);
        return items_[count_ - 1];
    }
    // Index of the first item equal to `v`, or -1.
    template <class V>
    int Find(const V& v) const {
        for (int i = 0; i < count_; ++i)
            if (items_[i] == v) return i;
        return -1;
    }

private:
    T* items_ = nullptr;
    int count_ = 0;
};

template <class T>
class TAry {
public:
    using value_type = T;
    using zel_relocatable = void;

    TAry() noexcept = default;
    // An array of `count` value-initialised items.
    explicit TAry(int count) { SetCount(count); }
    TAry(std::initializer_list<T> items) {
        Reserve(int(items.size()));
        for (const T& v : items)
            Add(v);
    }
    // Copies allocate exactly the count they need.
    TAry(const TAry& other) { CopyFrom(other.items_, other.count_); }
    TAry(TAry&& other) noexcept : items_(other.items_), count_(other.count_), capacity_(other.capacity_) {
        other.items_ = nullptr;
        other.count_ = other.capacity_ = 0;
    }
    explicit TAry(aryptr<const T> items) { CopyFrom(items.begin(), items.Count()); }
    TAry& operator=(const TAry& other) {
        if (this != &other) {
            Empty();
            CopyFrom(other.items_, other.count_);
        }
        return *this;
    }
    TAry& operator=(TAry&& other) noexcept {
        if (this != &other) {
            Free();
            Swap(other);
        }
        return *this;
    }
    ~TAry() { Free(); }

    // --- size and access
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    std::size_t size() const { return std::size_t(count_); }
    bool EmptyQ() const { return count_ == 0; }
    // A non-null buffer with capacity 0: not ours.
    bool BorrowedQ() const { return items_ != nullptr && capacity_ == 0; }
    T* Items() { return items_; }
    const T* Items() const { return items_; }
    T* data() { return items_; }
    const T* data() const { return items_; }
    T& operator[](int i) {
        assert(i >= 0 && i < count_);
        return items_[i];
    }
    const T& operator[](int i) const {
        assert(i >= 0 && i < count_);
        return items_[i];
    }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }
    T& Last() {
        assert(count_ > 0);
        return items_[count_ - 1];
    }
    const T& Last() const {
        assert(count_ > 0);
        return items_[count_ - 1];
    }
    aryptr<T> View() { return aryptr<T>(items_, count_); }
    aryptr<const T> View() const { return aryptr<const T>(items_, count_); }
    // Index of the first item equal to `v`, or -1.
    template <class V>
    int Find(const V& v) const {
        return View().Find(v);
    }

    // --- adding
    // Appends an item and answers it. The item may be an element of this array.
    T& Add(const T& v) {
        if (count_ >= capacity_) {
            if (&v >= items_ && &v < items_ + count_) {
                T copy(v);
                GrowFor(count_ + 1);
                return *new (items_ + count_++) T(std::move(copy));
            }
            GrowFor(count_ + 1);
        }
        return *new (items_ + count_++) T(v);
    }
    T& Add(T&& v) {
        if (count_ >= capacity_) {
            T moved(std::move(v));
            GrowFor(count_ + 1);
            return *new (items_ + count_++) T(std::move(moved));
        }
        return *new (items_ + count_++) T(std::move(v));
    }
    template <class... A>
    T& Emplace(A&&... args) {
        if (count_ >= capacity_) GrowFor(count_ + 1);
        return *new (items_ + count_++) T(std::forward<A>(args)...);
    }
    void push_back(const T& v) { Add(v); }
    void push_back(T&& v) { Add(std::move(v)); }
    // Appends copies of all items of `items` (which must not lie in this array).
    void Append(aryptr<const T> items) {
        if (count_ + items.Count() > capacity_) GrowFor(count_ + items.Count());
        for (const T& v : items)
            new (items_ + count_++) T(v);
    }
    // Inserts an item before index `at` (0..Count()); later items move up.
    T& Insert(int at, const T& v) {
        assert(at >= 0 && at <= count_);
        T copy(v);
        if (count_ >= capacity_) GrowFor(count_ + 1);
        OpenGap(at, 1);
        return *new (items_ + at) T(std::move(copy));
    }
    T& Insert(int at, T&& v) {
        assert(at >= 0 && at <= count_);
        T moved(std::move(v));
        if (count_ >= capacity_) GrowFor(count_ + 1);
        OpenGap(at, 1);
        return *new (items_ + at) T(std::move(moved));
    }

    // --- removing
    // Removes `n` items from index `at`; later items move down.
    void RemoveAt(int at, int n = 1) {
        assert(at >= 0 && n >= 0 && at + n <= count_);
        if (n == 0) return;
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(items_ + at), items_ + at + n,
                         std::size_t(count_ - at - n) * sizeof(T));
        } else if (RelocatableQ<T>::value && !BorrowedQ()) {
            // Bytes may move only in our own buffer: a borrowed one would keep stale copies.
            DestroyRange(at, at + n);
            std::memmove(static_cast<void*>(items_ + at), static_cast<const void*>(items_ + at + n),
                         std::size_t(count_ - at - n) * sizeof(T));
        } else {
            for (int i = at; i + n < count_; ++i)
                items_[i] = std::move(items_[i + n]);
            if (!BorrowedQ())
                for (int i = count_ - n; i < count_; ++i)
                    items_[i].~T();
        }
        count_ -= n;
    }
    // Removes item `at` by moving the last item into its place (order not kept).
    void RemoveFast(int at) {
        assert(at >= 0 && at < count_);
        if (at != count_ - 1) items_[at] = std::move(items_[count_ - 1]);
        Pop();
    }
    // Removes the first item equal to `v`; answers whether one was found.
    template <class V>
    bool RemoveValue(const V& v) {
        int i = Find(v);
        if (i >= 0) RemoveAt(i);
        return i >= 0;
    }
    // Removes the last item.
    void Pop() {
        assert(count_ > 0);
        --count_;
        if (!BorrowedQ()) items_[count_].~T();
    }

    // --- size control
    // Makes room for `n` items in total (exactly n when the buffer must change; no growth rule).
    void Reserve(int n) {
        if (n > capacity_) Reallocate(n);
    }
    // Sets the count: new items are value-initialised (zero for numbers and pointers), dropped ones
    // destroyed. Growth follows the growth rule.
    void SetCount(int n) {
        assert(n >= 0);
        if (n > count_) {
            if (n > capacity_) GrowFor(n);
            for (int i = count_; i < n; ++i)
                new (items_ + i) T();
            count_ = n;
        } else if (n < count_) {
            if (!BorrowedQ()) DestroyRange(n, count_);
            count_ = n;
        }
    }
    // Count 0; an own buffer is kept for reuse, a borrowed one is forgotten.
    void Empty() {
        if (BorrowedQ()) {
            Forget();
            return;
        }
        DestroyRange(0, count_);
        count_ = 0;
    }
    // Count 0 and the buffer given back (a borrowed buffer is forgotten, not freed).
    void Free() {
        if (!BorrowedQ()) {
            DestroyRange(0, count_);
            free_chk(items_);
        }
        Forget();
    }
    // Gives back the unused capacity.
    void Compact() {
        if (!BorrowedQ() && capacity_ > count_) Reallocate(count_);
    }

    // --- buffer exchange (undo records swap buffers with their objects)
    void Swap(TAry& other) noexcept {
        std::swap(items_, other.items_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
    }
    // Uses `items` (count `count`) without owning it: capacity 0 marks it borrowed.
    void Borrow(T* items, int count) {
        Free();
        items_ = items;
        count_ = count;
        capacity_ = 0;
    }
    // Takes over a buffer from malloc_chk holding `count` constructed items of room `capacity`
    // (capacity 0 with a non-null buffer borrows it).
    void Attach(T* items, int count, int capacity) {
        Free();
        items_ = items;
        count_ = count;
        capacity_ = capacity;
    }
    // Gives up the buffer without freeing it; the caller takes over (items, count, capacity).
    T* Detach(int* count = nullptr, int* capacity = nullptr) {
        T* p = items_;
        if (count) *count = count_;
        if (capacity) *capacity = capacity_;
        Forget();
        return p;
    }

private:
    void Forget() {
        items_ = nullptr;
        count_ = capacity_ = 0;
    }
    void DestroyRange(int from, int to) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int i = from; i < to; ++i)
                items_[i].~T();
    }
    // Growth rule: the larger of twice the capacity and the count needed.
    void GrowFor(int needed) {
        int twice = capacity_ > (1 << 29) ? needed : capacity_ * 2;
        Reallocate(twice > needed ? twice : needed);
    }
    void Reallocate(int capacity) {
        assert(capacity >= count_);
        if (capacity == 0) {
            Free();
            return;
        }
        std::size_t bytes = std::size_t(capacity) * sizeof(T);
        if (BorrowedQ()) {
            // Not ours: copy the items, leave the originals as they are.
            T* p = static_cast<T*>(malloc_chk(bytes));
            for (int i = 0; i < count_; ++i)
                new (p + i) T(items_[i]);
            items_ = p;
        } else if constexpr (RelocatableQ<T>::value) {
            items_ = static_cast<T*>(realloc_chk(static_cast<void*>(items_), bytes));
        } else {
            T* p = static_cast<T*>(malloc_chk(bytes));
            for (int i = 0; i < count_; ++i) {
                new (p + i) T(std::move(items_[i]));
                items_[i].~T();
            }
            free_chk(items_);
            items_ = p;
        }
        capacity_ = capacity;
    }
    // Moves items [at, count) up by n (room for them exists) and raises the count; slots at..at+n-1
    // are left raw for the caller to construct into.
    void OpenGap(int at, int n) {
        if constexpr (RelocatableQ<T>::value) {
            std::memmove(static_cast<void*>(items_ + at + n), static_cast<const void*>(items_ + at),
                         std::size_t(count_ - at) * sizeof(T));
        } else {
            for (int i = count_ - 1; i >= at; --i) {
                new (items_ + i + n) T(std::move(items_[i]));
                items_[i].~T();
            }
        }
        count_ += n;
    }
    void CopyFrom(const T* items, int count) {
        if (count == 0) return;
        Reallocate(count);
        for (int i = 0; i < count; ++i)
            new (items_ + i) T(items[i]);
        count_ = count;
    }

    T* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

template <class T>
aryptr<T>::aryptr(TAry<T>& a) : items_(a.Items()), count_(a.Count()) {}
template <class T>
template <class U, class>
aryptr<T>::aryptr(const TAry<U>& a) : items_(a.Items()), count_(a.Count()) {}

// An array of pointers; the array never deletes the pointees (DeleteAll does, when asked).
template <class T>
class PtrTAry : public TAry<T*> {
public:
    using TAry<T*>::TAry;
    // Deletes every pointee (with delete) and empties the array.
    void DeleteAll() {
        for (T* p : *this)
            delete p;
        this->Empty();
    }
};

// An array of counted pointers: every entry holds one reference of its (non-null) object.
// T has AddRef and Release as its first two virtual operations. Null entries are allowed.
// Entries of a borrowed buffer hold no references of ours: forgetting it releases nothing. Any
// change of a borrowed array first copies the entries into an own buffer and takes a reference for
// each, so that later releases match.
template <class T>
class RefTAry {
public:
    using zel_relocatable = void;
    RefTAry() noexcept = default;
    RefTAry(const RefTAry& other) : a_(other.a_) { AddRefAll(); }
    RefTAry(RefTAry&& other) noexcept : a_(std::move(other.a_)) {}
    RefTAry& operator=(const RefTAry& other) {
        if (this != &other) {
            RefTAry copy(other);
            Swap(copy);
        }
        return *this;
    }
    RefTAry& operator=(RefTAry&& other) noexcept {
        if (this != &other) {
            Free();
            Swap(other);
        }
        return *this;
    }
    ~RefTAry() { Free(); }

    int Count() const { return a_.Count(); }
    int Capacity() const { return a_.Capacity(); }
    std::size_t size() const { return a_.size(); }
    bool EmptyQ() const { return a_.EmptyQ(); }
    bool BorrowedQ() const { return a_.BorrowedQ(); }
    T* operator[](int i) const { return a_[i]; }
    T* const* Items() const { return a_.Items(); }
    T* const* begin() const { return a_.begin(); }
    T* const* end() const { return a_.end(); }
    operator aryptr<T* const>() const { return aryptr<T* const>(a_.Items(), a_.Count()); }
    int Find(const T* p) const { return a_.Find(const_cast<T*>(p)); }

    // Appends `p` (null allowed) and takes a reference.
    void Add(T* p) {
        Own();
        a_.Add(p);
        if (p) p->AddRef();
    }
    void Insert(int at, T* p) {
        Own();
        a_.Insert(at, p);
        if (p) p->AddRef();
    }
    // Puts `p` at index i, growing the array with nulls when i is past the end; the old entry is
    // released after the new one takes its reference (so setting an entry to itself is safe).
    void SetAt(int i, T* p) {
        assert(i >= 0);
        Own();
        if (i >= a_.Count()) a_.SetCount(i + 1);
        if (p) p->AddRef();
        T* old = a_[i];
        a_[i] = p;
        if (old) old->Release();
    }
    // Removes entry i (later entries move down) and releases it.
    void RemoveAt(int i) {
        Own();
        T* old = a_[i];
        a_.RemoveAt(i);
        if (old) old->Release();
    }
    // Removes the first entry equal to `p`; answers whether one was found.
    bool RemoveValue(const T* p) {
        int i = Find(p);
        if (i >= 0) RemoveAt(i);
        return i >= 0;
    }
    // Releases every entry and sets the count to 0, keeping an own buffer.
    // The entries are taken out before any Release runs, so a Release that reaches back into this
    // array sees it already empty.
    void Empty() {
        if (a_.BorrowedQ()) {
            a_.Empty();
            return;
        }
        TAry<T*> old;
        old.Swap(a_);
        for (T* p : old)
            if (p) p->Release();
        old.Empty();
        if (a_.EmptyQ()) a_.Swap(old); // keep the buffer for reuse unless something was added meanwhile
    }
    // Releases every entry and gives the buffer back (a borrowed one is forgotten).
    void Free() {
        if (a_.BorrowedQ()) {
            a_.Free();
            return;
        }
        TAry<T*> old;
        old.Swap(a_);
        for (T* p : old)
            if (p) p->Release();
    }
    void Reserve(int n) {
        Own();
        a_.Reserve(n);
    }
    void Swap(RefTAry& other) noexcept { a_.Swap(other.a_); }
    // Uses a buffer of entries without owning it or their references.
    void Borrow(T** items, int count) {
        Free();
        a_.Borrow(items, count);
    }

private:
    void AddRefAll() {
        for (T* p : a_)
            if (p) p->AddRef();
    }
    // A borrowed buffer becomes an own copy whose entries hold references.
    void Own() {
        if (!a_.BorrowedQ()) return;
        TAry<T*> own(a_); // copies into an own buffer
        a_.Free();        // forgets the borrowed one
        a_.Swap(own);
        AddRefAll();
    }
    TAry<T*> a_;
};

} // namespace zel
