#pragma once
// Small channel records over the test objects and textures, built on the two record templates the
// way the library's channel records are: a value type and its four value operations.

#include <map>
#include <string>
#include <vector>

#include "tests/undo/UndoFakes.h"
#include "undo/ObjKeyedUndo.h"
#include "undo/TxtKeyedUndo.h"

namespace zel::test {

// Counts of the value operations a record ran.
struct ValueOpCounts {
    int get = 0, set = 0, swap = 0, differs = 0;
};

// An object-keyed record over one int field of TestObj, on a channel of the test's choice.
class IntUndo final : public ObjKeyedUndo<int> {
public:
    IntUndo(SceneHost* sceneHost, ObjMask channel, int TestObj::*field = &TestObj::value, bool keep = true)
        : ObjKeyedUndo<int>(sceneHost), channel_(channel), field_(field), keep_(keep) {}

    ObjMask GetChannels() override { return channel_; }
    // A record that needs no keeping answers null, as the texture-selection record does.
    temp_refptr<ObjUndo> Simplify() override { return keep_ ? ObjUndo::Simplify() : temp_refptr<ObjUndo>(); }

    void Get(DuTrans* obj, int* v) override {
        ++ops.get;
        *v = AsObj(obj)->*field_;
    }
    void Set(DuTrans* obj, const int* v) override {
        ++ops.set;
        if (trace) trace->push_back(name + ".Restore");
        AsObj(obj)->*field_ = *v;
    }
    void Swap(DuTrans* obj, int* v, bool undoing) override {
        ++ops.swap;
        lastUndoing = undoing;
        if (trace) trace->push_back(name + (undoing ? ".Undo" : ".Redo"));
        std::swap(AsObj(obj)->*field_, *v);
    }
    bool Differs(DuTrans* obj, const int* v) override {
        ++ops.differs;
        return AsObj(obj)->*field_ != *v;
    }

    ValueOpCounts ops;
    bool lastUndoing = false;
    // When set, every swap and set is written here as "name.Undo", "name.Redo", "name.Restore".
    std::vector<std::string>* trace = nullptr;
    std::string name;

private:
    ObjMask channel_;
    int TestObj::*field_;
    bool keep_;
};

// A counted stand-in texture with one int of state.
struct TestTxt {
    int value = 0;
    int refs = 0;
    int AddRef() { return ++refs; }
    int Release() { return --refs; } // owned by the test: never deleted here
};

// Which textures each test object's parts use (texture, light map, bump map flattened, in part
// order); filled by the tests.
struct TestTextures {
    static std::map<DuTrans*, std::vector<TestTxt*>>& Uses() {
        static std::map<DuTrans*, std::vector<TestTxt*>> uses;
        return uses;
    }
    static void List(aryptr<DuTrans*> objs, TAry<TestTxt*>& out) {
        for (DuTrans* obj : objs)
            for (TestTxt* t : Uses()[obj])
                if (t && out.Find(t) < 0) out.Add(t);
    }
    static bool UsesAny(DuTrans* obj, aryptr<TestTxt* const> txts) {
        for (TestTxt* t : Uses()[obj])
            if (t && txts.Find(t) >= 0) return true;
        return false;
    }
};

// A texture-keyed record over the int of TestTxt.
class TxtIntUndo final : public TxtKeyedUndo<int, TestTxt, TestTextures> {
public:
    TxtIntUndo(SceneHost* sceneHost, ObjMask channel) : TxtKeyedUndo(sceneHost), channel_(channel) {}

    ObjMask GetChannels() override { return channel_; }
    void Set(TestTxt* t, const int* v) override { t->value = *v; }
    void Get(TestTxt* t, int* v) override { *v = t->value; }
    void Swap(TestTxt* t, int* v, bool) override { std::swap(t->value, *v); }
    bool Differs(TestTxt* t, const int* v) override { return t->value != *v; }

private:
    ObjMask channel_;
};

} // namespace zel::test
