/*
 * Captures parts of an object's state into items, puts them back on request and moves them to and
 * from a bit stream. Items come into being in SetChannels, which drops unwanted ones, saves
 * missing ones from the object's present state and then relinks the preset with others in the
 * object's aggregate. RestoreData later sends the saved values back through the items. Textures
 * travel through the stream as ids that the read and write plugs translate. Parent, child and
 * exclusion relations are derived from the Transition base, not kept in separate lists here.
 */
#include "undo/ObjPresets.h"

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Maps.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"
#include "platform/file/HistFilePlug.h"
#include "platform/file/TransformStream.h"
#include "undo/DuTransMultiState.h"

namespace zel {

namespace {

constexpr GUID kDuTransTransitionIID = MakeGuid("{6EF60A3C-DF8C-400E-97E5-A26F4248A9FB}");
constexpr GUID kPartsPresetIID = MakeGuid("{00225545-CADC-4411-BBF4-E6A43B420F8A}");
constexpr size_t kMinRecordBits = 8 + 3 * 32; // an empty name and three ids

// The description of one texture slot.
cstring DescribeTexture(const TxtInfo* t) {
    if (!t) return cstring("null");
    if (t->image.EmptyQ()) return cstring("null image");
    cstring s;
    s << t->name << " " << t->image.Width() << "x" << t->image.Height();
    return s;
}

// The id is shifted up by one so that 0 can mean no texture: id 4 is stored as 5, and
// PartsPreset::Read subtracts the one again. Without a plug there are no ids, so 0 is written.
int32_t TextureCode(QBOHXMPlug* plug, TxtInfo* t) {
    if (!t || !plug) return 0;
    return plug->GetOptions()->GetTextureID(t) + 1;
}

// Whether `t` is `of` or lies below it (following GetParent upward).
bool IsAncestorOrSelf(const Transition* of, const Transition* t) {
    // The walk starts at t itself, which is why a preset counts as its own ancestor; RebuildXOrs
    // relies on this to skip itself.
    for (const Transition* p = t; p; p = p->GetParent())
        if (p == of) return true;
    return false;
}

} // namespace

// ---- XFormPreset -------------------------------------------------------------------------------

void XFormPreset::Save() {
    xform = obj_->GetTransform();
}

void XFormPreset::Restore() {
    obj_->SetTransform(xform);
}

void XFormPreset::Read(BitStream& s, QBIHXMPlug*) {
    s >> xform;
}

void XFormPreset::Write(BitStream& s, QBOHXMPlug*) {
    WriteString(s, "xform", 0);
    s << xform;
}

// The copy takes over the saved transform and does not capture the state of the new object;
// Restore on the copy therefore gives obj the original's transform.
Preset* XFormPreset::Clone(DuTrans* obj) {
    auto* p = new XFormPreset(obj);
    p->channels_ = channels_;
    p->xform = xform;
    return p;
}

void XFormPreset::AddMemUsage(double& used, double& allocated, double& blocks) const {
    used += kMemBytes;
    allocated += kMemBytes;
    blocks += 1;
}

// Changes the saved value, not the object, which sees the result at the next Restore. The
// composition starts from a copy of t because t is const, and the order matters since transforms
// do not commute in general.
void XFormPreset::ApplyXForm(const CTransform& t) {
    CTransform c = t;
    c.ModelTransform(xform);
    xform = c;
}

// ---- PartsPreset -------------------------------------------------------------------------------

const GUID& PartsPreset::GetIID() {
    return kPartsPresetIID;
}

// The void pointer is that of a PartsPreset, so callers must cast it back to exactly this type; a
// base class may sit at another address.
void* PartsPreset::CastTo(const GUID& iid) {
    return iid == kPartsPresetIID ? this : nullptr;
}

void PartsPreset::Save() {
    records.Empty();
    // Restore finds parts by name, so a repeated name could not be told apart later. Parts named
    // "a", "", "a", "b" give two records, from parts 0 and 3.
    StrMap<int> seen(true);
    for (int i = 0; i < obj_->parts.Count(); i++) {
        const ObjPart& part = obj_->parts[i];
        if (part.name.EmptyQ()) continue;
        bool isNew;
        seen.AddNoValue(part.name.view(), isNew);
        if (!isNew) continue;
        PartRecord& r = records.Emplace();
        r.name = part.name;
        r.texture = part.GetTxt(TXT_TEXTURE);
        r.envMap = part.GetTxt(TXT_LIGHTMAP);
        r.bumpMap = part.GetTxt(TXT_BUMPMAP);
    }
}

void PartsPreset::Restore() {
    // Maps each name to its first part, matching the choice made in Save. Going by name and not by
    // index lets the records survive parts being reordered or added; a record whose name is gone
    // is skipped.
    StrMap<int> first(true);
    for (int i = 0; i < obj_->parts.Count(); i++) {
        bool isNew;
        int* at = first.AddNoValue(obj_->parts[i].name.view(), isNew);
        if (isNew) *at = i;
    }
    for (const PartRecord& r : records) {
        const int* at = first.Find(r.name.view());
        if (!at) continue;
        ObjPart& part = obj_->parts[*at];
        part.SetTxt(TXT_BUMPMAP, r.bumpMap.get());
        part.SetTexture(r.texture.get());
        part.SetTxt(TXT_LIGHTMAP, r.envMap.get());
    }
}

cstring PartsPreset::Describe() {
    cstring s;
    for (const PartRecord& r : records)
        s << " Region " << r.name << "; Texture: " << DescribeTexture(r.texture.get())
          << "; Envmap: " << DescribeTexture(r.envMap.get())
          << "; Bumpmap: " << DescribeTexture(r.bumpMap.get()) << "\r\n";
    return s;
}

// Appends to the records without emptying them first, so it expects a fresh item. The field order
// must stay the same as in Write.
void PartsPreset::Read(BitStream& s, QBIHXMPlug* plug) {
    int32_t n = s.GetSig32();
    if (n < 1) return;
    // The count is checked before the loop, so a damaged one raises an error before any record is
    // built. Three records need at least 3 * 104 = 312 bits.
    if (!s.Underflow(size_t(n) * kMinRecordBits)) throw ErrorX("Parts preset count beyond the data");
    for (int32_t i = 0; i < n; i++) {
        PartRecord r;
        ReadString(s, r.name, 0);
        for (refptr<TxtInfo>* slot : {&r.texture, &r.envMap, &r.bumpMap}) {
            // Widened to 64 bits before the subtraction, because the lowest 32-bit value minus one
            // would overflow.
            const int64_t id = int64_t(s.GetSig32()) - 1; // 0 (or less): no texture
            *slot = id < 0 || !plug ? nullptr : plug->GetTexture(int(id));
        }
        records.Add(r);
    }
}

void PartsPreset::Write(BitStream& s, QBOHXMPlug* plug) {
    WriteString(s, "parts", 0);
    s.PutSig32(records.Count());
    for (const PartRecord& r : records) {
        WriteString(s, r.name.c_str(), 0);
        s.PutSig32(TextureCode(plug, r.texture.get()));
        s.PutSig32(TextureCode(plug, r.envMap.get()));
        s.PutSig32(TextureCode(plug, r.bumpMap.get()));
    }
}

Preset* PartsPreset::Clone(DuTrans* obj) {
    auto* p = new PartsPreset(obj);
    p->channels_ = channels_;
    p->records = records;
    return p;
}

void PartsPreset::AddMemUsage(double& used, double& allocated, double& blocks) const {
    // A borrowed array adds nothing, and the textures of its records are left out too. Otherwise 3
    // records with a capacity of 8 add 48 bytes used and 128 allocated, plus what the textures
    // report.
    if (records.BorrowedQ()) return;
    used += kRecordBytes * records.Count();
    allocated += kRecordBytes * records.Capacity();
    blocks += 1;
    for (const PartRecord& r : records)
        for (const TxtInfo* t : {r.bumpMap.get(), r.texture.get(), r.envMap.get()})
            if (t) t->AddMemUsage(used, allocated, blocks);
}

// ---- DuTransTransition ---------------------------------------------------------------------------

const GUID& DuTransTransition::GetIID() {
    return kDuTransTransitionIID;
}

DuTransTransition* DuTransTransition::From(Transition* t) {
    return t ? static_cast<DuTransTransition*>(t->CastTo(kDuTransTransitionIID)) : nullptr;
}

DuTransTransition::DuTransTransition(DuTrans* obj) : Transition(true), obj_(obj) {}

// Items are cloned, not shared, because an item writes to the one object it is bound to.
// RebuildXOrs does not run here, so exclusions based on the channels of obj's other presets need a
// later call.
DuTransTransition::DuTransTransition(const DuTransTransition& o, DuTrans* obj) : Transition(o), obj_(obj) {
    items_.Reserve(o.items_.Count());
    for (Preset* item : o.items_)
        if (item)
            if (Preset* c = item->Clone(obj)) items_.Add(c);
}

void* DuTransTransition::CastTo(const GUID& iid) {
    return iid == kDuTransTransitionIID ? this : nullptr;
}

ObjMask DuTransTransition::GetChannels() const {
    ObjMask m;
    for (Preset* item : items_)
        if (item) m |= item->GetChannels();
    return m;
}

void DuTransTransition::SetChannels(const ObjMask& channels, bool dropAll) {
    // Taken before anything is dropped. An item that stays keeps the data it saved earlier: with
    // transform held and transform plus geometry asked for, only geometry is captured now.
    ObjMask have = GetChannels();
    if (dropAll) {
        items_.Empty();
        have = ObjMask();
    } else if (have) {
        // Runs backward so that RemoveAt does not shift entries still to be visited.
        for (int i = items_.Count() - 1; i >= 0; --i)
            if (items_[i] && (items_[i]->GetChannels() & ~channels)) items_.RemoveAt(i);
    }
    ObjMask add = channels & ~have;
    auto make = [&](Preset* p) {
        // Added before Save, so that the array already holds a reference to the new item, whose
        // count starts at 0.
        items_.Add(p);
        p->Save();
    };
    if (add & OBJ_TRANSFORM) {
        add &= ~OBJ_TRANSFORM;
        make(new XFormPreset(obj_));
    }
    if (add & OBJ_GEOMETRY) {
        add &= ~OBJ_GEOMETRY;
        make(new GeometryPreset(obj_));
    }
    if (add & OBJ_PART_DATA) make(new PartsPreset(obj_));
    // Must come last, since the links depend on the final set of channels.
    RebuildXOrs();
}

void DuTransTransition::RestoreData() {
    for (Preset* item : items_)
        if (item) item->Restore();
}

void DuTransTransition::RebuildXOrs() {
    // Dissolve: every (U, off) entry of list 1, on both sides.
    TAry<Transition*> partners;
    // Partners are collected first because removing an implication changes the list being walked.
    for (const Entry& e : GetImplications(true))
        if (!e.state) partners.Add(e.target.get());
    // Keeps the partners alive through both loops; dropping a link may release a reference while
    // the raw pointers are still needed.
    RefTAry<Transition> hold;
    for (Transition* u : partners) {
        hold.Add(u);
        u->RemoveImplication(true, this, false);
    }
    for (Transition* u : partners)
        RemoveImplication(true, u, false);

    DuTransMultiState* agg = obj_ ? DuTransMultiState::Find(obj_) : nullptr;
    if (!agg) return;
    // A counted copy of the list, so the loop does not depend on the aggregate's own array while
    // links are added.
    RefTAry<DuTransTransition> all(agg->GetTransitions());
    const ObjMask mine = GetChannels();
    for (DuTransTransition* u : all) {
        // Nested presets may share channels without excluding each other; this test also skips the
        // preset itself.
        if (IsAncestorOrSelf(u, this) || IsAncestorOrSelf(this, u)) continue;
        if (u->GetChannels() & mine) AddXOr(u);
    }
}

void DuTransTransition::GetChildren(RefTAry<DuTransTransition>& out) const {
    out.Empty();
    // A child needs both directions: this preset off implies the child off, and the child on
    // implies this preset on. A one-sided link does not count.
    for (const Entry& e : GetImplications(false))
        if (!e.state && e.target->HasImplication(true, this, true))
            if (DuTransTransition* c = From(e.target.get())) out.Add(c);
}

void DuTransTransition::GetXOrs(RefTAry<DuTransTransition>& out) const {
    out.Empty();
    // Exclusion is mutual: each side being on implies the other is off. Targets that are not
    // object presets are left out by From.
    for (const Entry& e : GetImplications(true))
        if (!e.state && e.target->HasImplication(true, this, false))
            if (DuTransTransition* u = From(e.target.get())) out.Add(u);
}

void DuTransTransition::GetSourceTextures(RefTAry<TxtInfo>& textures, TAry<cstring>& names) const {
    for (Preset* item : items_) {
        auto* parts = item ? static_cast<PartsPreset*>(item->CastTo(PartsPreset::GetIID())) : nullptr;
        if (!parts) continue;
        // The name is added once per texture, so a record with a texture and a bump map but no
        // environment map adds its name twice and the arrays stay in step.
        for (const PartRecord& r : parts->records)
            for (TxtInfo* t : {r.texture.get(), r.envMap.get(), r.bumpMap.get()})
                if (t) {
                    textures.Add(t);
                    names.Add(r.name);
                }
    }
}

// The result is a plain pointer without a new reference; on null the preset still exists, and what
// happens to it is up to the caller.
DuTransTransition* DuTransTransition::Fix() {
    for (int i = items_.Count() - 1; i >= 0; --i)
        if (!items_[i]) items_.RemoveAt(i);
    return items_.Count() ? this : nullptr;
}

void DuTransTransition::AddMemUsage(double& used, double& allocated, double& blocks) const {
    constexpr double kEntryBytes = 4;
    // Only the array itself is skipped when borrowed; the items are still counted below.
    if (!items_.BorrowedQ()) {
        used += kEntryBytes * items_.Count();
        allocated += kEntryBytes * items_.Capacity();
        blocks += 1;
    }
    for (Preset* item : items_)
        if (item) item->AddMemUsage(used, allocated, blocks);
}

// Rewrites saved data and leaves the object alone. Parts items ignore the call through the empty
// default in Preset.
void DuTransTransition::ApplyXForm(const CTransform& t) {
    for (Preset* item : items_)
        if (item) item->ApplyXForm(t);
}

} // namespace zel
