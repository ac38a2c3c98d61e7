#pragma once
// DuTransMultiState: the presets aggregate of one object (its DuTransTransitions, in the order they
// were added), stored with the object in the history file under the tag "presets".
//
// It applies the presets that are on (pre-order over the preset forest: a top-level preset, then
// its children and their descendants), lists them in that order, removes them with or without
// their children, follows the object through copies, transforms and vertex edits (passed to every
// item of every preset), describes itself ("Presets") and reads and writes its stream (FORMAT in
// the comments of Read and Write below).
//
// The object's aggregate table holds the one reference (count 0 at creation). Destroying the
// aggregate first removes the links of its presets (their implications and the entries of their
// targets that point back at them), so that linked presets are freed with it. One thread.

#include "framework/ObjChannels.h"
#include "interchange/DuTransPlugAgg.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "undo/ObjPresets.h"

#include <cstdint>

namespace zel {

class SceneHost;
class HXMPlugFactory;

class DuTransMultiState final : public DuTransPlugAgg {
public:
    static constexpr uint32_t kStreamVersion = 1;
    static const char* GetAggName() { return "presets"; }
    static int GetAggID();
    // The object's aggregate, or null.
    static DuTransMultiState* Find(DuTrans* obj);
    // The object's aggregate, made empty and attached when absent.
    static DuTransMultiState* GetOrCreate(DuTrans* obj);

    DuTransMultiState() = default;

    int AddRef() override { return int(++refs_); }
    int Release() override;

    void RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& remap, ObjActionRecorder* rec) override;
    void SetNumVertProps(int n, bool init, ObjActionRecorder* rec) override;
    void DupVertProps(aryptr<PropDupInfo>& infos, ObjActionRecorder* rec) override;
    void DupVertProps(aryptr<int>& sources, ObjActionRecorder* rec) override;
    // The destination's presets aggregate is removed.
    void Copy(DuTriangCopyInfo& info, DuTrans* src, DuTrans* dst) override;
    // Copies the presets onto `dst` (its aggregate made when absent), linked among themselves.
    void Copy(DuTrans* src, DuTrans* dst) override;
    void NoSourceCopy(DuTriangCopyInfo& info, DuTrans* src, DuTrans* dst) override;
    void AddMemUsage(double& used, double& allocated, double& blocks) const override;
    void ApplyXForm(DuTrans* obj, const CTransform& t) override;
    void Reflect(AggInfo& info) override;
    // Stream: version word 1, preset count n, n records {state bit, name (PutString), item count,
    // items (tag by WriteString, then the kind's data)}, then n implication blocks. ErrorX
    // "Incompatible version of Object Presets", "Unknown preset <tag>" ("untitled" for an empty
    // tag), or the stream's when the data ends early.
    void Read(DuTrans* obj, BitStream& s, QBIHXMPlug* plug) override;
    void Write(DuTrans* obj, BitStream& s, QBOHXMPlug* plug) override;
    void RegisterTextures(QBOHistOptions& options) override;

    // The presets, one reference each; the host appends to it.
    RefTAry<DuTransTransition>& GetTransitions() { return transitions_; }
    const RefTAry<DuTransTransition>& GetTransitions() const { return transitions_; }

    // Restores the presets that are on in pre-order, between PrepareChannels and NotifyObjsChanged
    // of the union of their channels (an empty aggregate notifies an empty list).
    void ApplyPresets(SceneHost* host);
    // Appends the presets reachable from the top level in pre-order (a reference each).
    void AddInOrderTraversal(RefTAry<DuTransTransition>& out);
    // Removes `t` (and with `withChildren` its children first); the others drop their links to it.
    void RemoveTransition(DuTransTransition* t, bool withChildren);
    // Replaces each preset by its Fix and drops the nulls; this aggregate, or null when empty.
    DuTransMultiState* Fix();

private:
    ~DuTransMultiState() override;
    void ApplyPresets(SceneHost* host, aryptr<DuTransTransition* const> list);
    void AddInOrderTraversal(aryptr<DuTransTransition* const> list, RefTAry<DuTransTransition>& out);
    template <class F>
    void ForEachItem(F f) const {
        for (DuTransTransition* t : transitions_)
            for (Preset* item : t->GetItems())
                if (item) f(item);
    }

    RefTAry<DuTransTransition> transitions_;
    uint32_t refs_ = 0;
};

// The "presets" plug's factory (count 0; the registry takes the first reference).
HXMPlugFactory* CreatePresetsPlugFactory();
// The executable-init link's function: registers a new factory (ObjStatePlugLinks.cpp).
void RegisterPresetsPlugFactory();

} // namespace zel
