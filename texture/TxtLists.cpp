#include "texture/TxtLists.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// One temporary texture flag bit, cleared on every texture it was set on and given back on every
// exit, so that an exception leaves no texture marked.
class TempTxtFlag {
public:
    TempTxtFlag() : bit_(TxtInfo::StaticAllocFlag()) {}
    ~TempTxtFlag() {
        for (TxtInfo* t : marked_)
            t->flags &= ~bit_;
        TxtInfo::StaticFreeFlag(bit_);
    }
    TempTxtFlag(const TempTxtFlag&) = delete;
    TempTxtFlag& operator=(const TempTxtFlag&) = delete;

    bool MarkedQ(const TxtInfo* t) const { return (t->flags & bit_) != 0; }
    void Mark(TxtInfo* t) {
        if (!MarkedQ(t)) {
            t->flags |= bit_;
            marked_.Add(t);
        }
    }
    void Unmark(TxtInfo* t) { t->flags &= ~bit_; }

private:
    uint32_t bit_;
    TAry<TxtInfo*> marked_; // every texture that had the bit, cleared again at the end
};

// The slots of a part in list order, with the kind flag that asks for each.
struct SlotKind {
    TextureType type;
    _TxtListEnum kind;
};
constexpr SlotKind kSlotKinds[3] = {
    {TXT_TEXTURE, TXTLIST_TEXTURE},
    {TXT_LIGHTMAP, TXTLIST_LIGHTMAP},
    {TXT_BUMPMAP, TXTLIST_BUMPMAP},
};

// Calls fn(texture) for every filled slot of every part of every object, in list order.
template <class Fn>
void ForEachSlotTexture(aryptr<DuTrans*> objs, Fn&& fn) {
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); ++p)
            for (const SlotKind& s : kSlotKinds)
                if (TxtInfo* t = obj->parts[p].GetTxt(s.type)) fn(t);
    }
}

} // namespace

void GetUniqueTextureList(aryptr<DuTrans*> objs, PtrTAry<TxtInfo>& out, TxtListFlags flags,
                          TAry<TxtListFlags>* kinds) {
    out.Empty();
    if (kinds) kinds->Empty();
    TempTxtFlag seen;
    // Listing and removing later repetitions in one pass keeps the first occurrence of each.
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); ++p) {
            for (const SlotKind& s : kSlotKinds) {
                if (!flags.AnyQ(s.kind)) continue;
                TxtInfo* t = obj->parts[p].GetTxt(s.type);
                if (!t || (flags.AnyQ(TXTLIST_SELECTED) && !t->selected) || seen.MarkedQ(t)) continue;
                seen.Mark(t);
                out.Add(t);
                if (kinds) kinds->Add(TxtListFlags(s.kind));
            }
        }
    }
}

void FlushRendererInfo(aryptr<DuTrans*> a, aryptr<DuTrans*> b) {
    TempTxtFlag mark;
    ForEachSlotTexture(a, [&](TxtInfo* t) { mark.Mark(t); });
    ForEachSlotTexture(b, [&](TxtInfo* t) { mark.Unmark(t); });
    // Clearing the mark as each texture is flushed flushes a texture used twice only once.
    ForEachSlotTexture(a, [&](TxtInfo* t) {
        if (mark.MarkedQ(t)) {
            mark.Unmark(t);
            t->FlushRendererInfo();
        }
    });
}

bool SelectAllImages(aryptr<DuTrans*> objects, TextureType type, bool on) {
    if (type == TXT_NONE || objects.EmptyQ()) return false;
    const uint8_t value = on ? 1 : 0;
    bool changed = false;
    for (DuTrans* obj : objects) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); ++p) {
            TxtInfo* t = obj->parts[p].GetTxt(type);
            if (t && t->selected != value) {
                t->selected = value;
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace zel
