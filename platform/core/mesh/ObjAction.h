#pragma once
// `ObjAction`: one recorded, undoable edit of an object (a value set, a face added, corners
// re-linked, an aggregate's array resized). Actions live in the storage of an `ObjActionRecorder`
// (ObjActionRecorder.h), which builds, copies and destroys them through the `CtorInfo` they answer;
// they are never deleted one by one with delete.
//
// Contract:
// - Redo(obj) performs the edit again on `obj`, Undo(obj) takes it back; they alternate, starting
//   with Undo (an action is recorded after its edit was made). Actions that hold their target
//   themselves ignore `obj`.
// - GetCtorInfo describes the action's class (construct, destroy, copy, assign, size); copy and
//   assign may be null for actions that are only ever made in place (CreateAction).
// - GetChannels names the object channels the edit touches (an object channel mask, bits as the
//   framework's object channels).
// - Notify is a hook with one argument; none of the library's actions use it.
// - AddMemUsage adds memory the action owns beyond its own block.
// Not thread-safe; one thread at a time uses an action and its recorder.

#include "platform/core/CtorInfo.h"
#include "platform/core/QFlags.h"

#include <cstdint>

// The tag of object channel masks; the framework names its bits.
enum _ObjMaskEnum : uint64_t;

namespace zel {

class DuTrans;

class ObjAction {
public:
    virtual void Redo(DuTrans* obj) = 0;
    virtual void Undo(DuTrans* obj) = 0;
    virtual void GetCtorInfo(CtorInfo& info) = 0;
    virtual QFlags<_ObjMaskEnum, uint64_t> GetChannels() = 0;
    virtual void Notify(void* arg) = 0;
    virtual ~ObjAction() = default;
    virtual void AddMemUsage(double& used, double& allocated, double& blocks) = 0;
};

// The CtorInfo of an action class T (derived from ObjAction). For actions, construct and copy
// answer the new action as an ObjAction* (passed as void*), and destroy and copy take ObjAction*
// values the same way, so that a recorder can hold actions of any class as ObjAction*. With
// `copyable` false, copy and assign are null: the action is only ever made in place.
template <class T, bool copyable = true>
constexpr CtorInfo MakeActionCtorInfo() {
    CtorInfo ci;
    ci.construct = [](void* mem) -> void* { return static_cast<ObjAction*>(new (mem) T()); };
    ci.destroy = [](void* obj) { static_cast<T*>(static_cast<ObjAction*>(obj))->~T(); };
    if constexpr (copyable) {
        ci.copy = [](void* mem, const void* src) -> void* {
            return static_cast<ObjAction*>(new (mem)
                                               T(*static_cast<const T*>(static_cast<const ObjAction*>(src))));
        };
        ci.assign = [](void* dst, const void* src) {
            *static_cast<T*>(static_cast<ObjAction*>(dst)) =
                *static_cast<const T*>(static_cast<const ObjAction*>(src));
        };
    }
    ci.size = int32_t(sizeof(T));
    return ci;
}

} // namespace zel
