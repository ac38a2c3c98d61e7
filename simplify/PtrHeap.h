#pragma once
// `PtrHeap`: the sift operations of an indexed binary min-heap over an array of record pointers.
//
// A record is any type whose first field is its double key and whose second field is its int heap
// position; every record in the array knows its own position (-1 when it is outside the heap). The
// heap keeps key(parent(i)) <= key(i) with parent(i) = (i - 1) / 2.
//
// Both sifts compare strictly, so equal keys never pass each other: of two records with the same key
// the one that reached the upper position first stays there. Callers rely on this for their
// tie-breaks. The operations only move pointers; they never allocate.

namespace zel {

template <class Rec>
struct PtrHeap {
  // Moves the record at position i up while its key is strictly below its parent's.
  static void SiftUp(Rec** heap, int i) {
    Rec* rec = heap[i];
    while (i > 0) {
      int parent = (i - 1) / 2;
      if (!(rec->key < heap[parent]->key)) break;
      heap[i] = heap[parent];
      heap[i]->heapPos = i;
      i = parent;
    }
    heap[i] = rec;
    rec->heapPos = i;
  }

  // Moves the record at position i down while a child's key is strictly below its own; the right
  // child is taken only when it is strictly below the left one.
  static void SiftDown(Rec** heap, int count, int i) {
    Rec* rec = heap[i];
    for (;;) {
      int child = 2 * i + 1;
      if (child >= count) break;
      if (child + 1 < count && heap[child + 1]->key < heap[child]->key) child++;
      if (!(heap[child]->key < rec->key)) break;
      heap[i] = heap[child];
      heap[i]->heapPos = i;
      i = child;
    }
    heap[i] = rec;
    rec->heapPos = i;
  }

  // After the record at position i got a new key: up when strictly below its parent, else down.
  static void Update(Rec** heap, int count, int i) {
    if (i > 0 && heap[i]->key < heap[(i - 1) / 2]->key)
      SiftUp(heap, i);
    else
      SiftDown(heap, count, i);
  }

  // Takes the record at position i out of a heap of `count` records; answers the new count. The last
  // record fills the hole and moves up or down; the taken record's position becomes -1.
  static int Take(Rec** heap, int count, int i) {
    Rec* taken = heap[i];
    int last = count - 1;
    if (i != last) {
      heap[i] = heap[last];
      heap[i]->heapPos = i;
      Update(heap, last, i);
    }
    taken->heapPos = -1;
    return last;
  }
};

} // namespace zel
