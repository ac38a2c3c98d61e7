#pragma once
// Small helpers over the core arrays that the undo records share: growth before a capture, pruning by
// marks, memory accounting, duplicate detection and the two scene-host notices.

#include "framework/ObjChannels.h"
#include "platform/core/Bits.h"
#include "platform/core/TAry.h"

namespace zel {

class DuTrans;
class IUndoInfo;
class SceneHost;

// Makes room for `more` entries beyond the count: when the capacity is too small it becomes the
// larger of twice the capacity and the count needed.
template <class A>
void GrowFor(A& a, int more) {
    int needed = a.Count() + more;
    if (needed > a.Capacity()) {
        int twice = 2 * a.Capacity();
        a.Reserve(twice > needed ? twice : needed);
    }
}

// Removes the entries whose bit is set in `marks` (one bit per entry), destroying them; the others keep
// their order. The capacity is then cut to the count.
template <class T>
void RemoveMarked(TAry<T>& a, const IBitSet& marks) {
    int kept = 0;
    for (int i = 0; i < a.Count(); ++i) {
        if (marks.Get(i)) continue;
        if (kept != i) a[kept] = static_cast<T&&>(a[i]);
        ++kept;
    }
    a.SetCount(kept);
    a.Compact();
}

// The same for counted entries: the removed ones are released.
template <class T>
void RemoveMarked(RefTAry<T>& a, const IBitSet& marks) {
    RefTAry<T> kept;
    kept.Reserve(a.Count() - marks.CountSet());
    for (int i = 0; i < a.Count(); ++i)
        if (!marks.Get(i)) kept.Add(a[i]);
    a.Swap(kept);
}

// Adds an array to the memory totals: count and capacity times the entry size, and one block, unless
// its buffer is borrowed.
template <class T>
void AddArrayUsage(const TAry<T>& a, double& used, double& allocated, double& blocks) {
    if (a.BorrowedQ()) return;
    used += double(a.Count()) * double(sizeof(T));
    allocated += double(a.Capacity()) * double(sizeof(T));
    blocks += 1;
}

template <class T>
void AddArrayUsage(const RefTAry<T>& a, double& used, double& allocated, double& blocks) {
    if (a.BorrowedQ()) return;
    used += double(a.Count()) * double(sizeof(T*));
    allocated += double(a.Capacity()) * double(sizeof(T*));
    blocks += 1;
}

// A record's share of a list that holds it: one over its reference count (read by an AddRef followed by
// a Release), so that a record held by several lists is counted once in all.
double UndoShare(IUndoInfo* rec);

// Marks in `skip` (at least `count` bits, all clear) each entry of objs[0..count) that is in `held` or
// appears earlier in `objs`; returns the number of entries left unmarked.
int MarkHeldObjs(aryptr<DuTrans*> held, DuTrans* const* objs, int count, IBitSet& skip);

// PrepareChannels(channels) of `host`; nothing when `host` is null.
void PrepareObjs(SceneHost* host, const ObjMask& channels);
// NotifyObjsChanged(objects, channels) of `host`; nothing when `host` is null.
void NotifyObjs(SceneHost* host, TAry<DuTrans*>& objects, const ObjMask& channels);

} // namespace zel
