#pragma once
// `ObjActionRecorder`: the recorder of fine-grained mesh edits, as the mesh model and the
// aggregates see it. A mesh operation given a recorder (DuTrans and DuTransAgg take one in every
// change, null for none) performs its edit and hands the recorder an action that can take it back.
//
// - AddAction(a): the recorder keeps a copy of `a` (copy-constructed through a's CtorInfo into its
//   own storage); the caller keeps `a`. A recorder may be switched off, and then keeps nothing.
//   Actions whose CtorInfo has no copy are not kept (they are made only through CreateAction).
// - CreateAction(ci): allocates ci.size bytes in the recorder's storage, constructs an action there
//   with ci.construct, records it (always, switched off or not) and answers what construct answered
//   (the action as an ObjAction*, MakeActionCtorInfo). The caller fills the
//   action and, usually, performs the edit through its Redo. The recorder owns the action.
// Not thread-safe.

#include "platform/core/CtorInfo.h"
#include "platform/core/mesh/ObjAction.h"

namespace zel {

class ObjActionRecorder {
public:
    virtual void AddAction(ObjAction& action) = 0;
    virtual void* CreateAction(const CtorInfo& info) = 0;

protected:
    virtual ~ObjActionRecorder() = default;
};

// Creates an action of class T in the recorder (T::GetCtorInfo's info, made by
// MakeActionCtorInfo) and answers it for the caller to fill; the recorder owns it.
template <class T>
T* CreateActionOf(ObjActionRecorder& rec, const CtorInfo& info) {
    return static_cast<T*>(static_cast<ObjAction*>(rec.CreateAction(info)));
}

} // namespace zel
