/*
 * Replays recorded edits of a per-vertex array in both directions. A remap undoes itself by
 * running the same move with its index lists exchanged, while a resize is its own inverse. Both
 * reach the array through a plain pointer, which must stay valid as long as the action may run;
 * with a null pointer they do nothing.
 */
#include "undo/VertPropActions.h"

#include "platform/core/mesh/DuTransVertProp.h"
#include "undo/UndoArrays.h"

namespace zel {

const CtorInfo& VertPropRemapAction::Info() {
    static const CtorInfo info = MakeActionCtorInfo<VertPropRemapAction, false>();
    return info;
}

void VertPropRemapAction::Redo(DuTrans*) {
    if (values) MoveVertValues(*values, from.View(), to.View());
}

void VertPropRemapAction::Undo(DuTrans*) {
    if (values) MoveVertValues(*values, to.View(), from.View());
}

void VertPropRemapAction::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArrayUsage(from, used, allocated, blocks);
    AddArrayUsage(to, used, allocated, blocks);
}

const CtorInfo& VertPropResizeAction::Info() {
    static const CtorInfo info = MakeActionCtorInfo<VertPropResizeAction, false>();
    return info;
}

void VertPropResizeAction::Toggle(DuTrans*) {
    if (!values) return;
    const int count = values->Count();
    // With 8 values, otherCount 10 and a tail of 2, this appends to 10 and leaves otherCount at 8;
    // the next call cuts to 8 and sets it back to 10.
    if (otherCount > count) {
        values->Append(tail.View());
        otherCount -= tail.Count();
    } else {
        values->SetCount(otherCount >= 0 ? otherCount : 0);
        otherCount += tail.Count();
    }
}

void VertPropResizeAction::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArrayUsage(tail, used, allocated, blocks);
}

} // namespace zel
