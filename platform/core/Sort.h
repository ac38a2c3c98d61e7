#pragma once
// Sorting of arrays in place: ascending by `less` (operator< by default). Equal items end up in
// no particular order. Small ranges use insertion sort; larger ones an introspective quicksort
// (never quadratic).

#include <algorithm>

#include "platform/core/TAry.h"

namespace zel {

template <class T, class Less>
void Sort(T* items, int count, Less less) {
    if (count > 1) std::sort(items, items + count, less);
}
template <class T>
void Sort(T* items, int count) {
    Sort(items, count, [](const T& a, const T& b) { return a < b; });
}
template <class T, class Less>
void Sort(TAry<T>& a, Less less) {
    Sort(a.Items(), a.Count(), less);
}
template <class T>
void Sort(TAry<T>& a) {
    Sort(a.Items(), a.Count());
}
template <class T, class Less>
void Sort(aryptr<T> a, Less less) {
    Sort(a.Items(), a.Count(), less);
}
template <class T>
void Sort(aryptr<T> a) {
    Sort(a.Items(), a.Count());
}

} // namespace zel
