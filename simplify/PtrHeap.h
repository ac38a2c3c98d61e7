#pragma once
// `PtrHeap`: the sift operations of an indexed binary min-heap over an array of slots, each a record
// pointer with a copy of the record's key beside it.
//
// A record is any type with a double `key` and an int `heapPos`; every record in the array knows its
// own position (-1 when it is outside the heap), and the slot's key always equals the record's key
// (the caller sets both when a key changes). The comparisons read the slot keys only, so a sift
// touches a record just to tell it its new position. The heap keeps key(parent(i)) <= key(i) with
// parent(i) = (i - 1) / 2.
//
// Both sifts compare strictly, so equal keys never pass each other: of two records with the same key
// the one that reached the upper position first stays there. Callers rely on this for their
// tie-breaks. The operations only move slots; they never allocate.

namespace zel {

template <class Rec>
struct PtrHeap {
    struct Slot {
        double key;
        Rec* rec;
    };

    // Puts the slot at position i and tells its record.
    static void Place(Slot* heap, int i, const Slot& s) {
        heap[i] = s;
        s.rec->heapPos = i;
    }

    // Moves the slot at position i up while its key is strictly below its parent's.
    static void SiftUp(Slot* heap, int i) {
        const Slot s = heap[i];
        while (i > 0) {
            int parent = (i - 1) / 2;
            if (!(s.key < heap[parent].key)) break;
            Place(heap, i, heap[parent]);
            i = parent;
        }
        Place(heap, i, s);
    }

    // Moves the slot at position i down while a child's key is strictly below its own; the right
    // child is taken only when it is strictly below the left one.
    static void SiftDown(Slot* heap, int count, int i) {
        const Slot s = heap[i];
        for (;;) {
            int child = 2 * i + 1;
            if (child >= count) break;
            if (child + 1 < count && heap[child + 1].key < heap[child].key) child++;
            if (!(heap[child].key < s.key)) break;
            Place(heap, i, heap[child]);
            i = child;
        }
        Place(heap, i, s);
    }

    // After the slot at position i got a new key: up when strictly below its parent, else down.
    static void Update(Slot* heap, int count, int i) {
        if (i > 0 && heap[i].key < heap[(i - 1) / 2].key)
            SiftUp(heap, i);
        else
            SiftDown(heap, count, i);
    }

    // Takes the slot at position i out of a heap of `count` slots; answers the new count. The last
    // slot fills the hole and moves up or down; the taken record's position becomes -1.
    static int Take(Slot* heap, int count, int i) {
        Rec* taken = heap[i].rec;
        int last = count - 1;
        if (i != last) {
            Place(heap, i, heap[last]);
            Update(heap, last, i);
        }
        taken->heapPos = -1;
        return last;
    }
};

} // namespace zel
