#pragma once
// AnimObjUndo<State, Base>: the animated undo record. An object-keyed record for one object channel
// whose undo and redo, when the undo host runs them, glide the objects from the values they show to
// the values they are going to during one second, stepped by the global animation host
// (platform/renderers/AnimHost.h), instead of jumping.
//
// Faces. Base (ObjUndo or an interface derived from it) is the record; QAnimClient receives the
// steps; ChannelChangeListener is registered with the scene host while an animation runs, so that
// anyone who asks for the record's channel, or replaces or selects objects, ends the animation at
// once with the exact target values. The three faces share one reference count.
//
// The forms:
// - Undo() and Redo() (IUndoInfo, what the undo host and ManyUndoes call) animate when the record
//   has a host, animation was not turned off (NoAnimation) and every object can be animated
//   (CanInterpolateQ); otherwise they fall back to Undo(true) and Redo(true). Asked while an
//   animation runs, they reverse it: the objects turn back from where they are.
// - Undo(bool), Redo(bool) and Restore(bool) never animate.
// - Each animation step puts start + (saved - start) * t into the objects and tells the scene host
//   (NotifyObjsChanged with the record's channel); at the end, or when the listener is asked to
//   stop, the objects receive the exact target values and the host is told once more.
//
// Lifetime: the animation host holds a reference while the record is connected, the record holds
// one for the length of its own ending. A record destroyed anyway disconnects from the animation
// host and leaves the scene host's listener list.
//
// The derived record supplies the state operations (Get, Set, Swap, Differs, CanInterpolateQ,
// Interpolate, GetStartState) and GetChannels. One thread; no lock.

#include "framework/ChannelChangeListener.h"
#include "framework/SceneHost.h"
#include "platform/core/Bits.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/Timers.h"
#include "platform/renderers/AnimHost.h"
#include "undo/ObjUndo.h"
#include "undo/UndoArrays.h"

#include <cstdint>

namespace zel {

template <class State, class Base = ObjUndo>
class AnimObjUndo : public Base, public QAnimClient, public ChannelChangeListener {
public:
    using StateType = State;

    explicit AnimObjUndo(SceneHost* sceneHost) : Base(sceneHost) {}

    // --- reference count, shared by the three faces
    int AddRef() override { return ++refCount; }
    int Release() override {
        int n = --refCount;
        if (n == 0) delete this;
        return n;
    }

    // --- IUndoInfo: the animated forms
    void Undo() override { Animated(false); }
    void Redo() override { Animated(true); }

    // The object list and the saved states with the arrays they own (start states not counted).
    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        AddArrayUsage(objects, used, allocated, blocks);
        if (saved.BorrowedQ()) return;
        AddArrayUsage(saved, used, allocated, blocks);
        for (const State& s : saved)
            AddStateUsage(s, used, allocated, blocks);
    }

    // --- ObjUndo: the immediate forms
    void Undo(bool notify) override {
        if (!done) return;
        done = false;
        Exchange(notify, true);
    }
    void Redo(bool notify) override {
        if (done) return;
        done = true;
        Exchange(notify, false);
    }
    void Restore(bool notify) override {
        if (notify) PrepareObjs(this->host, this->GetChannels());
        for (int i = 0; i < objects.Count(); ++i)
            Set(objects[i], &saved[i]);
        if (notify) NotifyHost();
    }
    temp_refptr<ObjUndo> RemoveUnchanged() override {
        const int n = objects.Count();
        IBitSet unchanged(n);
        for (int i = 0; i < n; ++i)
            if (!Differs(objects[i], &saved[i])) unchanged.Set(i);
        RemoveMarked(objects, unchanged);
        RemoveMarked(saved, unchanged);
        if (objects.Count() == 0) return temp_refptr<ObjUndo>();
        return temp_refptr<ObjUndo>(this);
    }
    void NoAnimation() override { animate = false; }
    // Captures the objects' present values. An object already held, or given twice, is captured
    // once: two states of one object would swap twice and leave it unchanged.
    void AddObjs(DuTrans** objs, int count) override {
        IBitSet skip(count > 0 ? count : 0);
        const int fresh = MarkHeldObjs(aryptr<DuTrans*>(objects), objs, count, skip);
        GrowFor(objects, fresh);
        GrowFor(saved, fresh);
        for (int i = 0; i < count; ++i) {
            if (skip.Get(i)) continue;
            objects.Add(objs[i]);
            Get(objs[i], &saved.Add(State()));
        }
        done = true;
    }
    void NotifyHost() override { NotifyObjs(this->host, objects, this->GetChannels()); }

    // --- the state operations of the derived record
    // Copies the object's present values into *s.
    virtual void Get(DuTrans* obj, State* s) = 0;
    // Copies the values of *s into the object.
    virtual void Set(DuTrans* obj, const State* s) = 0;
    // Exchanges the object's values with those of *s (buffers, no copies).
    virtual void Swap(DuTrans* obj, State* s, bool undoing) = 0;
    // Whether *s still differs from the object; may drop the parts found equal.
    virtual bool Differs(DuTrans* obj, State* s) = 0;
    // Whether a change of the object towards *saved can be animated.
    virtual bool CanInterpolateQ(DuTrans* obj, const State* saved) = 0;
    // Puts start + (saved - start) * t into the object.
    virtual void Interpolate(DuTrans* obj, const State* start, const State* saved, float t) = 0;
    // Copies into *start the object's present values, for the parts that *saved holds.
    virtual void GetStartState(DuTrans* obj, State* start, const State* saved) = 0;
    // Adds the memory of the arrays a state owns.
    virtual void AddStateUsage(const State& s, double& used, double& allocated, double& blocks) = 0;

    // --- QAnimClient: one step
    void Animate(double now) override {
        if (startTime + duration <= now) {
            static_cast<ChannelChangeListener*>(this)->StopRunning(true);
            return;
        }
        const float t = float(Clamped((now - startTime) / duration));
        for (int i = 0; i < objects.Count() && i < start.Count(); ++i)
            Interpolate(objects[i], &start[i], &saved[i], t);
        if (this->host) this->host->NotifyObjsChanged(aryptr<DuTrans*>(objects), this->GetChannels());
    }

    // --- ChannelChangeListener: registered while an animation runs
    ObjMask GetModChannels() override { return this->GetChannels(); }
    ObjMask GetLisChannels() override { return OBJ_SELECT | OBJ_REPLACE; }
    void OnMakeChannelsAvailable(ObjMask mask) override {
        if (mask.AnyQ(GetLisChannels()) || mask.AnyQ(GetModChannels()))
            static_cast<ChannelChangeListener*>(this)->StopRunning(true);
    }
    void OnChange(ChangeInfo& info) override {
        QAnimHost* anim = GetAnimHost();
        if (info.channels.AnyQ(GetLisChannels()) && anim && anim->IsAnimatingQ(this))
            static_cast<ChannelChangeListener*>(this)->StopRunning(true);
    }
    // Ends a running animation: the objects receive the exact target values, and the saved states
    // become the values the objects had when it began. On an idle record it only disconnects.
    void StopRunning(bool) override {
        refptr<AnimObjUndo> self(this); // the animation host lets go of its reference here
        Connect(nullptr, false);
        if (start.EmptyQ()) return;
        for (int i = 0; i < objects.Count(); ++i)
            Swap(objects[i], &saved[i], direction == 0);
        saved.Swap(start);
        start.Free();
        if (listening) {
            listening = false;
            if (this->host) this->host->RemoveChangeListener(this);
        }
        if (this->host) this->host->NotifyObjsChanged(aryptr<DuTrans*>(objects), this->GetChannels());
    }

    // For tests: whether an animation runs, and the direction of the running one (0 undo, 1 redo).
    bool AnimatingQ() const { return !start.EmptyQ(); }
    int Direction() const { return direction; }
    bool DoneQ() const { return done; }
    int RefCount() const { return refCount; }

protected:
    ~AnimObjUndo() override {
        // Neither face may outlive the record: leave the scene host's listeners and the animation
        // host (the client base drops itself from the host).
        if (listening && this->host) this->host->RemoveChangeListener(this);
    }

    // t clamped to [0, 1]; below 0 or not a number gives 0.
    static double Clamped(double t) {
        if (!(t > 0)) return 0;
        return t > 1 ? 1 : t;
    }

    bool done = false;
    TAry<State> saved;
    TAry<DuTrans*> objects;
    TAry<State> start;
    double startTime = 0;
    double duration = 1.0;
    int32_t direction = 0;
    bool animate = true;
    bool listening = false;

private:
    void Exchange(bool notify, bool undoing) {
        if (notify) PrepareObjs(this->host, this->GetChannels());
        for (int i = 0; i < objects.Count(); ++i)
            Swap(objects[i], &saved[i], undoing);
        if (notify) NotifyHost();
    }

    void Animated(bool redo) {
        if (start.EmptyQ()) {
            bool can = this->GetHost() && animate && objects.Count() > 0;
            for (int i = 0; can && i < objects.Count(); ++i)
                can = CanInterpolateQ(objects[i], &saved[i]);
            if (!can) {
                if (redo)
                    Redo(true);
                else
                    Undo(true);
                return;
            }
        }
        done = redo;
        direction = redo ? 1 : 0;
        const double now = ~AbsRealTimer();
        if (!start.EmptyQ()) {
            // Reverse: at this instant the new t is 1 - t, so the objects show what they showed,
            // and the way back takes as long as the way so far.
            const double t = Clamped((now - startTime) / duration);
            startTime = now - (1 - t);
            duration = 1.0;
            saved.Swap(start);
            return;
        }
        startTime = now;
        duration = 1.0;
        Connect(GetGlobalAnimHost(), false);
        this->host->PrepareChannels(this->GetChannels());
        if (QAnimHost* anim = GetAnimHost()) anim->StartAnimating(this);
        this->host->AddChangeListener(this);
        listening = true;
        // Start states only now: the animation host never steps from inside Connect or
        // StartAnimating, so nothing reads them before they exist.
        start.Reserve(objects.Count()); // exactly: no growth rule for a list that never grows
        start.SetCount(objects.Count());
        for (int i = 0; i < objects.Count(); ++i)
            GetStartState(objects[i], &start[i], &saved[i]);
    }

    int refCount = 0;
};

} // namespace zel
