#pragma once
// ObjKeyedUndo<Value>: the per-channel undo record that keeps one saved value per object.
//
// A channel record derives from it, names its channel in GetChannels and supplies the four value
// operations; everything else (capture, undo, redo, restore, pruning, notices, memory) is here:
//
//   class SelectUndo final : public ObjKeyedUndo<uint8_t> {
//       ObjMask GetChannels() override { return OBJ_SELECT; }
//       void Get(DuTrans* obj, uint8_t* v) override;                  // object -> value
//       void Set(DuTrans* obj, const uint8_t* v) override;            // value -> object
//       void Swap(DuTrans* obj, uint8_t* v, bool undoing) override;   // exchange
//       bool Differs(DuTrans* obj, const uint8_t* v) override;        // object != value
//   };
//
// `done` true means the change is in effect and `values[i]` holds the state of `objects[i]` from
// before the change; false means the change is taken back and the values hold the state the change
// had made. Undo when already undone, and Redo when already done, do nothing at all (no notice).
// Value needs a default constructor; it is destroyed with the record or when pruned. The record does
// not own its objects.
//
// AddMemUsage counts the two arrays (count and capacity times the entry size, one block each unless
// borrowed); a record whose values own further memory adds it in its own override.

#include "platform/core/Bits.h"
#include "platform/core/RefCounted.h"
#include "platform/core/TAry.h"
#include "undo/ObjUndo.h"
#include "undo/UndoArrays.h"

namespace zel {

template <class Value>
class ObjKeyedUndo : public RefCounted<ObjUndo> {
public:
    using ValueType = Value;

    explicit ObjKeyedUndo(SceneHost* sceneHost) : RefCounted<ObjUndo>(sceneHost) {}

    using ObjUndo::Redo;
    using ObjUndo::Undo;

    void Undo(bool notify) override {
        if (done) Exchange(notify, true);
    }

    void Redo(bool notify) override {
        if (!done) Exchange(notify, false);
    }

    void Restore(bool notify) override {
        Prepare(notify);
        for (int i = 0; i < objects.Count(); ++i)
            Set(objects[i], &values[i]);
        if (notify) NotifyHost();
    }

    temp_refptr<ObjUndo> RemoveUnchanged() override {
        int n = objects.Count();
        IBitSet unchanged(n);
        for (int i = 0; i < n; ++i)
            if (!Differs(objects[i], &values[i])) unchanged.Set(i);
        RemoveMarked(objects, unchanged);
        RemoveMarked(values, unchanged);
        if (objects.Count() == 0) return temp_refptr<ObjUndo>();
        return temp_refptr<ObjUndo>(this);
    }

    void AddObjs(DuTrans** objs, int count) override {
        // An object already held, or given twice, is captured once: two values of one object would
        // swap twice and leave it unchanged on redo.
        IBitSet skip(count > 0 ? count : 0);
        int fresh = MarkHeldObjs(aryptr<DuTrans*>(objects), objs, count, skip);
        GrowFor(objects, fresh);
        GrowFor(values, fresh);
        for (int i = 0; i < count; ++i) {
            if (skip.Get(i)) continue;
            objects.Add(objs[i]);
            values.Add(Value());
            Get(objs[i], &values[values.Count() - 1]);
        }
        done = true;
    }

    void NotifyHost() override { NotifyObjs(host, objects, GetChannels()); }

    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        AddArrayUsage(objects, used, allocated, blocks);
        AddArrayUsage(values, used, allocated, blocks);
    }

    // Copies the object's present channel state into *v.
    virtual void Get(DuTrans* obj, Value* v) = 0;
    // Makes *v the object's channel state.
    virtual void Set(DuTrans* obj, const Value* v) = 0;
    // Exchanges the object's channel state with *v; `undoing` is true from Undo, false from Redo.
    virtual void Swap(DuTrans* obj, Value* v, bool undoing) = 0;
    // True when the object's present state differs from *v.
    virtual bool Differs(DuTrans* obj, const Value* v) = 0;

    // Read access for the records built on this template and for tests.
    bool DoneQ() const { return done; }
    aryptr<DuTrans*> GetObjs() const {
        return aryptr<DuTrans*>(const_cast<DuTrans**>(objects.Items()), objects.Count());
    }
    const TAry<Value>& GetValues() const { return values; }

protected:
    ~ObjKeyedUndo() override = default;

    void Prepare(bool notify) {
        if (notify) PrepareObjs(host, GetChannels());
    }

    // Every object exchanges its state with its saved value; the record is done after a Redo.
    void Exchange(bool notify, bool undoing) {
        done = !undoing;
        Prepare(notify);
        for (int i = 0; i < objects.Count(); ++i)
            Swap(objects[i], &values[i], undoing);
        if (notify) NotifyHost();
    }

    bool done = false;
    TAry<Value> values;
    TAry<DuTrans*> objects;
};

} // namespace zel
