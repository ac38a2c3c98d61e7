/*
 * Walks the texture slots of object parts to list textures, flush their renderer data and set
 * their selection, and warns when a command skips selected textures. The walks go object by
 * object, part by part and slot by slot, which fixes the order of the lists. Where a texture used
 * several times must count once, a temporary flag bit on the texture itself marks it. That bit is
 * borrowed for the length of one call, and the textures must stay alive until it is given back.
 */
#include "texture/TxtLists.h"

#include "framework/ObjChannels.h"
#include "framework/SceneHost.h"
#include "framework/TxtHost.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuTrans.h"
#include "texture/TextArgs.h"

namespace zel {

namespace {

// One temporary texture flag bit, cleared on every texture it was set on and given back on every
// exit, so that an exception leaves no texture marked.
class TempTxtFlag {
public:
    TempTxtFlag() : bit_(TxtInfo::StaticAllocFlag()) {}
    ~TempTxtFlag() {
        // Must come before the bit is freed, or the next user of the same bit would find textures
        // already marked.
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
    // The texture stays in marked_; clearing its bit a second time in the destructor does no harm.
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
// The order here decides the order of the lists, and so which kind a texture used in several slots
// gets in the unique list.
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

void GetTextureList(aryptr<DuTrans*> objs, PtrTAry<TxtInfo>& out, TxtListFlags flags,
                    TAry<TxtListFlags>* kinds) {
    out.Empty();
    if (kinds) kinds->Empty();
    const bool selectedOnly = flags.AnyQ(TXTLIST_SELECTED);
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); ++p) {
            for (const SlotKind& s : kSlotKinds) {
                if (!flags.AnyQ(s.kind)) continue;
                TxtInfo* t = obj->parts[p].GetTxt(s.type);
                if (!t || (selectedOnly && !t->selected)) continue;
                out.Add(t);
                // Added in step with `out`, so that the same index in both lists means the same
                // use. The entry names the one slot kind, plus the selected bit if the caller
                // asked for selected textures only.
                if (kinds) kinds->Add(TxtListFlags(s.kind).Set(selectedOnly ? TXTLIST_SELECTED : 0u));
            }
        }
    }
}

void GetUniqueTextureList(aryptr<DuTrans*> objs, PtrTAry<TxtInfo>& out, TxtListFlags flags,
                          TAry<TxtListFlags>* kinds) {
    GetTextureList(objs, out, flags, kinds);
    TempTxtFlag seen;
    // Packs the list in place: `kept` never passes `i`, so no unread entry is overwritten. A, B,
    // A, C becomes A, B, C with a count of 3, and `kinds` keeps the kind of each texture's first
    // use.
    int kept = 0;
    for (int i = 0; i < out.Count(); i++) {
        TxtInfo* t = out[i];
        if (seen.MarkedQ(t)) continue;
        seen.Mark(t);
        out[kept] = t;
        if (kinds) (*kinds)[kept] = (*kinds)[i];
        kept++;
    }
    out.SetCount(kept);
    if (kinds) kinds->SetCount(kept);
}

void FlushRendererInfo(aryptr<DuTrans*> a, aryptr<DuTrans*> b) {
    // Flushes the textures that `a` uses and `b` does not: the first pass marks those of `a`, the
    // second takes the mark off those also in `b`, and the third flushes what is still marked. The
    // second pass has to follow the whole first one, or a shared texture could be marked again.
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

void FlushRendererInfo(aryptr<DuTrans*> objs) {
    // No marks are kept here, so a texture in several slots is flushed once for each.
    ForEachSlotTexture(objs, [](TxtInfo* t) { t->FlushRendererInfo(); });
}

TxtListFlags TextureTypeToListFlags(TextureType type) {
    for (const SlotKind& s : kSlotKinds)
        if (s.type == type) return TxtListFlags(s.kind);
    // A type outside the table gives empty flags, which select no slot.
    return TxtListFlags();
}

cstring ToString(TextureType type) {
    switch (type) {
    case TXT_TEXTURE:
        return "Texture";
    case TXT_LIGHTMAP:
        return "Light Map";
    case TXT_BUMPMAP:
        return "Bump Map";
    default:
        return cstring();
    }
}

bool SelectAllImages(aryptr<DuTrans*> objects, TextureType type, bool on) {
    if (type == TXT_NONE || objects.EmptyQ()) return false;
    // Brought to exactly 0 or 1 so that the comparison below tells a real change from a repeat; a
    // texture shared by parts changes at its first use and is then passed over.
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

namespace zel {

bool SelectAllImages(SceneHost* host, TextureType type, bool on) {
    if (!host) return false;
    TAry<DuTrans*> objs;
    host->GetObjs(objs, false, ObjMask());
    // The texture host's own object is added to those GetObjs delivered, so its textures change
    // along with the scene's; both the host and its object may be null.
    if (ITxtHost* th = host->GetTxtHost())
        if (DuTrans* scratch = th->GetTxtObject()) objs.Add(scratch);
    return SelectAllImages(aryptr<DuTrans*>(objs.Items(), objs.Count()), type, on);
}

int CheckUnselObjsTxts(SceneHost* host, bool scratch, const char* command) {
    ITxtHost* th = host ? host->GetTxtHost() : nullptr;
    if (!th) return 0;
    const int all = th->CountSelTxts(false, true);
    const int sel = th->CountSelTxts(true, scratch);
    // Equal counts mean that nothing was left out, so there is no warning. With 5 in all and 3
    // that the command reaches, the message speaks of 2, and 3 is returned.
    if (all == sel) return sel;
    cstring n;
    n << (all - sel);
    AddWarning(FillArgs("'%1' is not applied to %2 %3(s), because they belong to unselected objects.",
                        {cstring(command ? command : ""), n, ToString(th->GetTextureType())}),
               true);
    return sel;
}

} // namespace zel
