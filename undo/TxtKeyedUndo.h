#pragma once
// TxtKeyedUndo<Value, Txt, Textures>: the per-channel undo record whose state lives in the textures of
// the objects' parts; it keeps one saved value per texture.
//
// A channel record derives from it, names its channel in GetChannels and supplies the four value
// operations (Set, Get, Swap, Differs, on a texture). `Txt` is the counted texture type (AddRef and
// Release first, such as TxtInfo); the record holds a reference to each texture it saves.
// `Textures` says which textures an object uses, with two static operations:
//
//   // Appends to `out`, in order and each once, the textures of the objects (per object in order,
//   // per part in order: texture, light map, bump map; null ones left out).
//   static void List(aryptr<DuTrans*> objs, TAry<Txt*>& out);
//   // True when some part of `obj` has one of `txts` as its texture, light map or bump map.
//   static bool UsesAny(DuTrans* obj, aryptr<Txt* const> txts);
//
// Unlike the object-keyed form there is no `done` guard: every Undo and every Redo exchanges the
// values again, and the undo host's strict alternation keeps the record consistent. RemoveUnchanged
// drops the textures whose value did not change, then the objects that use none of those left;
// NotifyHost names the objects left. AddMemUsage counts the object list and the values, not the
// texture list. The record does not own its objects.

#include "platform/core/Bits.h"
#include "platform/core/RefCounted.h"
#include "platform/core/TAry.h"
#include "undo/ObjUndo.h"
#include "undo/UndoArrays.h"

namespace zel {

template <class Value, class Txt, class Textures>
class TxtKeyedUndo : public RefCounted<ObjUndo> {
public:
    using ValueType = Value;

    explicit TxtKeyedUndo(SceneHost* sceneHost) : RefCounted<ObjUndo>(sceneHost) {}

    using ObjUndo::Redo;
    using ObjUndo::Undo;

    void Undo(bool notify) override { Exchange(notify, true); }
    void Redo(bool notify) override { Exchange(notify, false); }

    void Restore(bool notify) override {
        Prepare(notify);
        for (int i = 0; i < textures.Count(); ++i)
            Set(textures[i], &values[i]);
        if (notify) NotifyHost();
    }

    temp_refptr<ObjUndo> RemoveUnchanged() override {
        int n = textures.Count();
        IBitSet unchanged(n);
        for (int i = 0; i < n; ++i)
            if (!Differs(textures[i], &values[i])) unchanged.Set(i);
        RemoveMarked(textures, unchanged);
        RemoveMarked(values, unchanged);
        if (textures.Count() == 0) return temp_refptr<ObjUndo>();
        aryptr<Txt* const> left = textures;
        IBitSet unused(objects.Count());
        for (int i = 0; i < objects.Count(); ++i)
            if (!Textures::UsesAny(objects[i], left)) unused.Set(i);
        RemoveMarked(objects, unused);
        return temp_refptr<ObjUndo>(this);
    }

    void AddObjs(DuTrans** objs, int count) override {
        // Objects and textures already held are not captured again: two values of one texture would
        // swap twice and cancel out.
        IBitSet skip(count > 0 ? count : 0);
        int fresh = MarkHeldObjs(aryptr<DuTrans*>(objects), objs, count, skip);
        GrowFor(objects, fresh);
        int first = objects.Count();
        for (int i = 0; i < count; ++i)
            if (!skip.Get(i)) objects.Add(objs[i]);
        TAry<Txt*> listed;
        Textures::List(aryptr<DuTrans*>(objects.Items() + first, objects.Count() - first), listed);
        TAry<Txt*> added;
        for (int i = 0; i < listed.Count(); ++i)
            if (!HoldsTexture(listed[i])) added.Add(listed[i]);
        GrowFor(textures, added.Count());
        GrowFor(values, added.Count());
        for (int i = 0; i < added.Count(); ++i) {
            textures.Add(added[i]);
            values.Add(Value());
            Get(added[i], &values[values.Count() - 1]);
        }
    }

    void NotifyHost() override { NotifyObjs(host, objects, GetChannels()); }

    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        AddArrayUsage(objects, used, allocated, blocks);
        AddArrayUsage(values, used, allocated, blocks);
    }

    // Makes *v the texture's channel state.
    virtual void Set(Txt* txt, const Value* v) = 0;
    // Copies the texture's present channel state into *v.
    virtual void Get(Txt* txt, Value* v) = 0;
    // Exchanges the texture's channel state with *v; `undoing` is true from Undo, false from Redo.
    virtual void Swap(Txt* txt, Value* v, bool undoing) = 0;
    // True when the texture's present state differs from *v.
    virtual bool Differs(Txt* txt, const Value* v) = 0;

    // Read access for the records built on this template and for tests.
    aryptr<DuTrans*> GetObjs() const {
        return aryptr<DuTrans*>(const_cast<DuTrans**>(objects.Items()), objects.Count());
    }
    const RefTAry<Txt>& GetTextures() const { return textures; }
    const TAry<Value>& GetValues() const { return values; }

protected:
    ~TxtKeyedUndo() override = default;

    void Prepare(bool notify) {
        if (notify) PrepareObjs(host, GetChannels());
    }

    void Exchange(bool notify, bool undoing) {
        Prepare(notify);
        for (int i = 0; i < textures.Count(); ++i)
            Swap(textures[i], &values[i], undoing);
        if (notify) NotifyHost();
    }

    bool HoldsTexture(Txt* txt) const {
        for (int i = 0; i < textures.Count(); ++i)
            if (textures[i] == txt) return true;
        return false;
    }

    TAry<Value> values;
    RefTAry<Txt> textures;
    TAry<DuTrans*> objects;
};

} // namespace zel
