#pragma once
// Heap: a priority queue of integer ids keyed by doubles, smallest key first (equal keys: smaller id
// first, so that runs are repeatable). Putting an id that is already queued moves it to its new key:
// every id is queued at most once. Ids are non-negative; the id range grows as needed.
// Not thread-safe.

#include <cassert>

#include "platform/core/TAry.h"

namespace zel {

class Heap {
public:
    int Count() const { return heap_.Count(); }
    bool EmptyQ() const { return heap_.Count() == 0; }
    bool ContainsQ(int id) const { return id >= 0 && id < pos_.Count() && pos_[id] >= 0; }
    // The key of a queued id (ContainsQ must hold).
    double KeyOf(int id) const { return heap_[pos_[id]].key; }

    // Queues `id` with `key`, or moves a queued id to `key`.
    void Put(int id, double key) {
        assert(id >= 0);
        if (id >= pos_.Count()) {
            int old = pos_.Count();
            pos_.SetCount(id + 1);
            for (int i = old; i <= id; ++i)
                pos_[i] = -1;
        }
        int p = pos_[id];
        if (p < 0) {
            p = heap_.Count();
            heap_.Add(Entry{key, id});
            pos_[id] = p;
            Up(p);
            return;
        }
        double old = heap_[p].key;
        heap_[p].key = key;
        if (Less(heap_[p], Entry{old, id}))
            Up(p);
        else
            Down(p);
    }
    // The id with the smallest key (without taking it); the heap must not be empty.
    int Top() const { return heap_[0].id; }
    // Takes the id with the smallest key; false when empty.
    bool Pop(int& id, double& key) {
        if (heap_.Count() == 0) return false;
        id = heap_[0].id;
        key = heap_[0].key;
        RemoveAt(0);
        return true;
    }
    // Takes `id` out of the queue; false when it is not queued.
    bool Remove(int id) {
        if (!ContainsQ(id)) return false;
        RemoveAt(pos_[id]);
        return true;
    }
    void Flush() {
        heap_.Empty();
        pos_.Empty();
    }

private:
    struct Entry {
        double key;
        int id;
    };
    static bool Less(const Entry& a, const Entry& b) {
        return a.key < b.key || (a.key == b.key && a.id < b.id);
    }
    void Place(int p, const Entry& e) {
        heap_[p] = e;
        pos_[e.id] = p;
    }
    void Up(int p) {
        Entry e = heap_[p];
        while (p > 0) {
            int parent = (p - 1) / 2;
            if (!Less(e, heap_[parent])) break;
            Place(p, heap_[parent]);
            p = parent;
        }
        Place(p, e);
    }
    void Down(int p) {
        Entry e = heap_[p];
        int n = heap_.Count();
        for (;;) {
            int c = 2 * p + 1;
            if (c >= n) break;
            if (c + 1 < n && Less(heap_[c + 1], heap_[c])) ++c;
            if (!Less(heap_[c], e)) break;
            Place(p, heap_[c]);
            p = c;
        }
        Place(p, e);
    }
    void RemoveAt(int p) {
        int id = heap_[p].id;
        int last = heap_.Count() - 1;
        if (p != last) {
            Entry moved = heap_[last];
            heap_.Pop();
            Place(p, moved);
            if (p > 0 && Less(moved, heap_[(p - 1) / 2]))
                Up(p);
            else
                Down(p);
        } else {
            heap_.Pop();
        }
        pos_[id] = -1;
    }

    TAry<Entry> heap_;
    TAry<int> pos_; // position in heap_ per id, -1 when not queued
};

} // namespace zel
