/*
 * Keeps an object's presets in one reference-holding list and treats the links between them as a
 * forest to walk, copy, prune and stream. Work on the links comes after the list is complete:
 * copying and reading first make every preset, then resolve links through a map or an id table,
 * since a link may point to a later preset. Vertex and transform edits go to the items of each
 * preset. Recursive walks take references to the children before visiting them. The plugs at the
 * end connect the aggregate to the history file, creating it on read and attaching for writing
 * only if it exists.
 */
#include "undo/DuTransMultiState.h"

#include "framework/SceneHost.h"
#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMPlugs.h"
#include "platform/file/HistFilePlug.h"
#include "undo/PlugFactoryImpl.h"

#include <string>

namespace zel {

namespace {

constexpr double kPointerBytes = 4;            // a preset list entry
constexpr double kPresetBytes = 64;            // a preset itself
// Read multiplies the stored count by this before making any preset, so a damaged count fails
// early: 1000 presets must be backed by at least 65000 bits.
constexpr size_t kMinPresetBits = 1 + 32 + 32; // state, empty name, item count
constexpr size_t kMinItemBits = 8;             // an empty tag
// The read and write plugs attach under this same string, so changing it on one side would part
// the reader from the data written.
constexpr const char* kPresetsTag = "presets";

// The item makers by tag.
struct ItemMaker {
    const char* tag;
    Preset* (*make)(DuTrans* obj);
};
// Read picks the item class by exact tag match, so a new kind of item needs a row here with the
// tag its Write puts first; otherwise reading it back ends in "Unknown preset".
const ItemMaker kItemMakers[] = {
    {"xform", [](DuTrans* o) -> Preset* { return new XFormPreset(o); }},
    {"geometry", [](DuTrans* o) -> Preset* { return new GeometryPreset(o); }},
    {"parts", [](DuTrans* o) -> Preset* { return new PartsPreset(o); }},
};

bool TopLevelQ(const DuTransTransition* t) {
    return t->GetParent() == nullptr;
}

const char* StateText(bool s) {
    return s ? "1" : "0";
}

} // namespace

int DuTransMultiState::GetAggID() {
    // The static registers the id once, on the first call; later calls must get the same number,
    // because it is the key under which the aggregate is stored and found.
    static const int id = DuTrans::RegisterAgg();
    return id;
}

DuTransMultiState* DuTransMultiState::Find(DuTrans* obj) {
    // The cast is unchecked and relies on nothing but this class being stored under this id.
    return obj ? static_cast<DuTransMultiState*>(obj->GetAgg(GetAggID())) : nullptr;
}

// The object must not be null: Find accepts null, but attaching a new aggregate goes through the
// pointer.
DuTransMultiState* DuTransMultiState::GetOrCreate(DuTrans* obj) {
    if (DuTransMultiState* a = Find(obj)) return a;
    auto* made = new DuTransMultiState;
    obj->SetAgg(GetAggID(), made);
    return made;
}

int DuTransMultiState::Release() {
    // The count is copied to a local because the members are gone after the delete.
    int n = int(--refs_);
    if (n == 0) delete this;
    return n;
}

DuTransMultiState::~DuTransMultiState() {
    // Unlink first: linked presets hold references of each other.
    for (DuTransTransition* t : transitions_)
        t->RemoveAllImplications();
    transitions_.Free();
}

// ---- hooks passed to the items ------------------------------------------------------------------

void DuTransMultiState::RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& remap, ObjActionRecorder* rec) {
    // ForEachItem ignores the on/off state, here and in the hooks below, because a preset that is
    // off must still fit the object's vertices when it is switched on later.
    ForEachItem([&](Preset* p) { p->RemapVertProps(verts, remap, rec); });
}

void DuTransMultiState::SetNumVertProps(int n, bool init, ObjActionRecorder* rec) {
    ForEachItem([&](Preset* p) { p->SetNumVertProps(n, init, rec); });
}

void DuTransMultiState::DupVertProps(aryptr<PropDupInfo>& infos, ObjActionRecorder* rec) {
    ForEachItem([&](Preset* p) { p->DupVertProps(infos, rec); });
}

void DuTransMultiState::DupVertProps(aryptr<int>& sources, ObjActionRecorder* rec) {
    ForEachItem([&](Preset* p) { p->DupVertProps(sources, rec); });
}

void DuTransMultiState::ApplyXForm(DuTrans*, const CTransform& t) {
    ForEachItem([&](Preset* p) { p->ApplyXForm(t); });
}

// ---- copies -------------------------------------------------------------------------------------

void DuTransMultiState::Copy(DuTriangCopyInfo&, DuTrans*, DuTrans* dst) {
    // Setting a null aggregate removes the destination's presets; the source's presets are not
    // carried over by this kind of copy.
    if (dst && Find(dst)) dst->SetAgg(GetAggID(), nullptr);
}

void DuTransMultiState::NoSourceCopy(DuTriangCopyInfo&, DuTrans*, DuTrans* dst) {
    if (dst && Find(dst)) dst->SetAgg(GetAggID(), nullptr);
}

// Appends copies after any presets the destination already has. The aggregate must already be
// referenced when this is called, since the local hold would otherwise take the count from 0 to 1
// and back, deleting it.
void DuTransMultiState::Copy(DuTrans*, DuTrans* dst) {
    if (!dst) return;
    DuTransMultiState* to = GetOrCreate(dst);
    refptr<DuTransMultiState> hold(this); // `to` may be this aggregate's object's too
    to->transitions_.Reserve(to->transitions_.Count() + transitions_.Count());
    PtrMap<Transition, Transition*> map;
    TAry<DuTransTransition*> copies;
    // When the destination is this object itself, the loop appends to the very list it copies
    // from. The snapshot limits it to the originals, so 2 presets become 4 and the loop ends.
    RefTAry<DuTransTransition> sources(transitions_);
    for (DuTransTransition* t : sources) {
        refptr<DuTransTransition> c(new DuTransTransition(*t, dst));
        to->transitions_.Add(c.get());
        map.Add(t, c.get());
        copies.Add(c.get());
    }
    // A second pass, because a link can only be translated once the copy of its target is in the
    // map. The raw pointers stay valid through the references in the destination's list.
    for (DuTransTransition* c : copies)
        c->CopyImplications(map);
}

// ---- memory and description ---------------------------------------------------------------------

void DuTransMultiState::AddMemUsage(double& used, double& allocated, double& blocks) const {
    // Adds to the caller's totals without resetting them. With 3 presets in an owned list of
    // capacity 4, used grows by 12 + 192, allocated by 16 + 192 and blocks by 1 + 3, before each
    // preset adds its own share. A borrowed list array is left out.
    if (!transitions_.BorrowedQ()) {
        used += kPointerBytes * transitions_.Count();
        allocated += kPointerBytes * transitions_.Capacity();
        blocks += 1;
    }
    for (DuTransTransition* t : transitions_) {
        used += kPresetBytes;
        allocated += kPresetBytes;
        blocks += 1;
        t->AddMemUsage(used, allocated, blocks);
    }
}

void DuTransMultiState::Reflect(AggInfo& info) {
    info.name = cstring("Presets");
    cstring s;
    for (DuTransTransition* t : transitions_) {
        s << "Preset Name " << t->GetName() << ", Modifies ";
        s << t->GetChannels();
        s << "\r\n";
        for (Preset* item : t->GetItems())
            if (item) s << item->Describe();
        // Links are kept per state of the preset that triggers them, so those followed on
        // switching off are listed first, then those followed on switching on.
        for (int state = 0; state < 2; state++)
            for (const Transition::Entry& e : t->GetImplications(state == 1))
                s << "When going to state " << StateText(state == 1) << ", send " << e.target->GetName()
                  << " to state " << StateText(e.state) << "\r\n";
        s << "Summary:"
          << "\r\n";
        Transition* parent = t->GetParent();
        s << "Parent: " << (parent ? parent->GetName() : cstring("none")) << "\r\n";
        RefTAry<DuTransTransition> kids, xors;
        t->GetChildren(kids);
        for (DuTransTransition* c : kids)
            s << "Child: " << c->GetName() << "\r\n";
        t->GetXOrs(xors);
        for (DuTransTransition* x : xors)
            s << "XOR: " << x->GetName() << "\r\n";
    }
    s << "\r\n";
    info.text = s;
}

void DuTransMultiState::RegisterTextures(QBOHistOptions& options) {
    ForEachItem([&](Preset* p) {
        // CastTo answers null for the other item kinds, which are skipped here. A texture shared
        // by several parts is passed on once for each use.
        auto* parts = static_cast<PartsPreset*>(p->CastTo(PartsPreset::GetIID()));
        if (!parts) return;
        for (const PartRecord& r : parts->records)
            for (TxtInfo* t : {r.texture.get(), r.envMap.get(), r.bumpMap.get()})
                if (t) options.RegisterTexture(t);
    });
}

// ---- applying, listing, removing ----------------------------------------------------------------

void DuTransMultiState::ApplyPresets(SceneHost* host) {
    // The union includes presets that are off, so the host may be told of more channels than are
    // restored.
    ObjMask mask;
    for (DuTransTransition* t : transitions_)
        mask |= t->GetChannels();
    DuTrans* obj = transitions_.Count() ? transitions_[transitions_.Count() - 1]->GetObj() : nullptr;
    if (host) host->PrepareChannels(mask);
    // The copy holds a reference to each preset for as long as the loop runs.
    RefTAry<DuTransTransition> list(transitions_);
    for (DuTransTransition* p : list) {
        // A top-level preset that is off hides its whole subtree, whereas one that is off further
        // down is only skipped itself. With the root on, its child off and the grandchild on, the
        // root and the grandchild are restored; with the root off, none of them is.
        if (!p->GetState() || !TopLevelQ(p)) continue;
        p->RestoreData();
        RefTAry<DuTransTransition> kids;
        p->GetChildren(kids);
        for (DuTransTransition* c : kids) {
            if (c->GetState()) c->RestoreData();
            RefTAry<DuTransTransition> grand;
            c->GetChildren(grand);
            ApplyPresets(host, grand);
        }
    }
    if (host) host->NotifyObjsChanged(aryptr<DuTrans*>(&obj, obj ? 1 : 0), mask);
}

// Descends whether or not a preset is on. There is no visited check, so the recursion ends only if
// the parent links form no cycle.
void DuTransMultiState::ApplyPresets(SceneHost* host, aryptr<DuTransTransition* const> list) {
    for (DuTransTransition* t : list) {
        if (t->GetState()) t->RestoreData();
        RefTAry<DuTransTransition> kids;
        t->GetChildren(kids);
        ApplyPresets(host, kids);
    }
}

// Appends to what `out` already holds. It must not be this aggregate's own list, which is being
// iterated. If A has children B and C, and B has child D, the order added is A, B, D, C.
void DuTransMultiState::AddInOrderTraversal(RefTAry<DuTransTransition>& out) {
    out.Reserve(out.Count() + transitions_.Count());
    for (DuTransTransition* t : transitions_) {
        if (!TopLevelQ(t)) continue;
        out.Add(t);
        RefTAry<DuTransTransition> kids;
        t->GetChildren(kids);
        AddInOrderTraversal(kids, out);
    }
}

void DuTransMultiState::AddInOrderTraversal(aryptr<DuTransTransition* const> list,
                                            RefTAry<DuTransTransition>& out) {
    for (DuTransTransition* t : list) {
        out.Add(t);
        RefTAry<DuTransTransition> kids;
        t->GetChildren(kids);
        AddInOrderTraversal(kids, out);
    }
}

void DuTransMultiState::RemoveTransition(DuTransTransition* t, bool withChildren) {
    if (!t) return;
    refptr<DuTransTransition> hold(t); // the links below may hold the last references
    if (withChildren) {
        RefTAry<DuTransTransition> kids;
        // The children are collected while the links that define them still exist; each one then
        // removes its own subtree before `t` goes.
        t->GetChildren(kids);
        for (DuTransTransition* c : kids)
            RemoveTransition(c, true);
    }
    int i = transitions_.Find(t);
    // A preset not in the list ends here, but with `withChildren` its children have been removed
    // already.
    if (i < 0) return;
    transitions_.RemoveAt(i);
    RefTAry<DuTransTransition> rest(transitions_);
    for (DuTransTransition* u : rest)
        u->RemoveImplications(t);
}

DuTransMultiState* DuTransMultiState::Fix() {
    // Runs backwards so that RemoveAt does not shift the entries still to be visited. The result
    // of Fix serves only as a yes or no: null drops the preset, after its links are removed.
    // Returning null does not detach the aggregate; that is left to the caller.
    for (int i = transitions_.Count() - 1; i >= 0; --i) {
        refptr<DuTransTransition> t(transitions_[i]);
        if (!t->Fix()) {
            t->RemoveAllImplications();
            transitions_.RemoveAt(i);
        }
    }
    return transitions_.Count() ? this : nullptr;
}

// ---- the stream ---------------------------------------------------------------------------------

void DuTransMultiState::Write(DuTrans*, BitStream& s, QBOHXMPlug* plug) {
    s.Put32(kStreamVersion);
    s.Put32(uint32_t(transitions_.Count()));
    PtrIDGenerator<Transition> ids;
    for (DuTransTransition* t : transitions_) {
        s.PutBit(t->GetState());
        s.PutString(t->GetName().view());
        // Null items are not written, so the count must leave them out too: a list of item, null,
        // item is stored as 2.
        int m = 0;
        for (Preset* item : t->GetItems())
            m += item ? 1 : 0;
        s.Put32(uint32_t(m));
        for (Preset* item : t->GetItems())
            if (item) item->Write(s, plug);
        ids.Add(t);
    }
    // Links are written as ids, so every preset must have its id before the first link block. Read
    // hands out ids in the same record order.
    for (DuTransTransition* t : transitions_)
        t->WriteImplications(s, ids);
}

// Appends to presets already in the aggregate. An ErrorX partway leaves those read so far in the
// list.
void DuTransMultiState::Read(DuTrans* obj, BitStream& s, QBIHXMPlug* plug) {
    if (s.Get32() != kStreamVersion) throw ErrorX("Incompatible version of Object Presets");
    PtrIDGenerator<Transition> ids;
    uint32_t n = s.Get32();
    // A false answer from Underflow for the minimum size means the count cannot be true, and the
    // test comes before any preset is made.
    if (n > uint32_t(INT32_MAX) || (n && !s.Underflow(size_t(n) * kMinPresetBits)))
        throw ErrorX("Preset count beyond the data");
    // Only the presets from this stream have link blocks, so they are kept apart from those that
    // were in the list before.
    TAry<DuTransTransition*> read;
    for (uint32_t i = 0; i < n; i++) {
        refptr<DuTransTransition> t(new DuTransTransition(obj));
        t->SetState(s.GetBit(), nullptr);
        t->SetName(s.GetString());
        transitions_.Add(t.get());
        read.Add(t.get());
        uint32_t m = s.Get32();
        if (m > uint32_t(INT32_MAX) || (m && !s.Underflow(size_t(m) * kMinItemBits)))
            throw ErrorX("Preset item count beyond the data");
        for (uint32_t k = 0; k < m; k++) {
            cstring tag;
            ReadString(s, tag, 0);
            // No maker has this tag, so an empty tag fails below with a readable name in the
            // message.
            if (tag.EmptyQ()) tag = cstring("untitled");
            const ItemMaker* maker = nullptr;
            for (const ItemMaker& im : kItemMakers)
                if (tag.view() == strptr(im.tag)) maker = &im;
            if (!maker) throw ErrorX(std::string("Unknown preset ") + tag.c_str());
            Preset* item = maker->make(obj);
            // Added before its data is read, so the item is already in the preset's list if Read
            // throws.
            t->GetItems().Add(item);
            item->Read(s, plug);
        }
        ids.Add(t.get());
    }
    for (DuTransTransition* t : read)
        t->ReadImplications(s, ids);
}

// ---- the plug -----------------------------------------------------------------------------------

namespace {

class PresetsIPlug final : public HXMISkippableHeaderPlug {
public:
    void ReadData(BitStream& s, void*, void*) override {
        DuTransMultiState::GetOrCreate(obj_)->Read(obj_, s, filePlug_);
    }
};

class PresetsOPlug final : public HXMOSkippableHeaderPlug {
public:
    void WriteData(BitStream& s, void*, void*) override {
        // Looks the aggregate up again at write time rather than keeping a pointer from when the
        // plug was attached; if it has gone, no data is written.
        if (DuTransMultiState* a = DuTransMultiState::Find(obj_)) a->Write(obj_, s, filePlug_);
    }
    void RegisterTextures(QBOHistOptions& options) override {
        if (DuTransMultiState* a = DuTransMultiState::Find(obj_)) a->RegisterTextures(options);
    }
};

struct PresetsPlugs {
    static void MakeReadPlug(QBIHXMPlug* filePlug, DuTrans* obj) {
        SimpleAttachRead(new PresetsIPlug, filePlug, obj, kPresetsTag);
    }
    static void MakeWritePlug(QBOHXMPlug* filePlug, DuTrans* obj) {
        // An object without presets gets no plug, so no "presets" block is attached for it. An
        // aggregate with an empty list still gets one, with a count of 0.
        if (!DuTransMultiState::Find(obj)) return;
        SimpleAttachWrite(new PresetsOPlug, filePlug, obj, kPresetsTag);
    }
};

} // namespace

HXMPlugFactory* CreatePresetsPlugFactory() {
    return new PlugFactoryImpl<PresetsPlugs>;
}

void RegisterPresetsPlugFactory() {
    RegisterOrvFactory(CreatePresetsPlugFactory());
}

} // namespace zel
