/*
 * Carries out and reverses changes to a tensor array that the actions point to but do not own, so
 * the array has to outlive them. A remap runs the same routine with its two index lists exchanged;
 * a resize keeps the cut-off tensors in its tail, so one toggle serves both directions.
 */
#include "meshedit/QuadWeightActions.h"

namespace zel {

namespace {

// Reading everything into tmp first lets overlapping moves work: from {0, 1} to {1, 0} is a plain
// swap. If an index occurs twice in to, the later entry wins.
void Move(TAry<Tensor>& t, const TAry<int>& from, const TAry<int>& to) {
    const int n = from.Count() < to.Count() ? from.Count() : to.Count();
    TAry<Tensor> tmp(n);
    for (int k = 0; k < n; k++)
        if (from[k] >= 0 && from[k] < t.Count()) tmp[k] = t[from[k]];
    for (int k = 0; k < n; k++)
        if (to[k] >= 0 && to[k] < t.Count()) t[to[k]] = tmp[k];
}

void AddArray(double& used, double& allocated, double& blocks, int count, int capacity, size_t size) {
    used += double(count) * double(size);
    allocated += double(capacity) * double(size);
    blocks += 1;
}

} // namespace

const CtorInfo& QuadRemapAction::Info() {
    static const CtorInfo info = MakeActionCtorInfo<QuadRemapAction, false>();
    return info;
}

void QuadRemapAction::Redo(DuTrans*) {
    if (tensors) Move(*tensors, from, to);
}

void QuadRemapAction::Undo(DuTrans*) {
    if (tensors) Move(*tensors, to, from);
}

void QuadRemapAction::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArray(used, allocated, blocks, from.Count(), from.Capacity(), sizeof(int));
    AddArray(used, allocated, blocks, to.Count(), to.Capacity(), sizeof(int));
}

const CtorInfo& QuadResizeAction::Info() {
    static const CtorInfo info = MakeActionCtorInfo<QuadResizeAction, false>();
    return info;
}

void QuadResizeAction::Toggle(DuTrans*) {
    if (!tensors) return;
    TAry<Tensor>& t = *tensors;
    const int now = t.Count();
    // Growing relies on the tail holding exactly otherCount - now tensors. From 5 with otherCount
    // 8, three are appended and otherCount becomes 5, ready for the way back.
    if (otherCount > now) {
        t.Append(tail.View());
        tail.Empty();
    } else {
        // The tail must be copied before SetCount drops those entries.
        tail = TAry<Tensor>(aryptr<const Tensor>(t.Items() + otherCount, now - otherCount));
        t.SetCount(otherCount);
    }
    otherCount = now;
}

void QuadResizeAction::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArray(used, allocated, blocks, tail.Count(), tail.Capacity(), sizeof(Tensor));
}

} // namespace zel
